// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

// The pictures the demo board serves: photo-like landscapes drawn with
// QPainter (gradients, ridges, water, trees and film grain) and saved once as
// JPEG, PNG, animated GIF and WebP into a cache folder, with a JPEG thumbnail
// each. Drawing needs a QGuiApplication (for the captions' font).

struct TDemoPicture
{
    QString extension;      // "jpg", "png", "gif" or "webp"
    QString posterFileName; // the name the poster's file had, shown beside the link
    int width = 0;
    int height = 0;
    QByteArray bytes;     // the file as served
    QByteArray thumbnail; // a JPEG of at most 250 x 250 pixels
};

// Reads the pictures from folder, first drawing and saving them when the
// folder does not hold a complete set made by this version (files are
// written under a temporary name and renamed, so an interrupted run draws
// again). progress, when given, is told what is being drawn. Throws
// std::runtime_error when a file cannot be written or read, or a format
// cannot be encoded (WebP needs qt6-image-formats-plugins).
QList<TDemoPicture> LoadDemoPictures(const QString &folder,
                                     const std::function<void(const QString &)> &progress = {});
