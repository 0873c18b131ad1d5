// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <QByteArray>
#include <QSize>

#include <turbojpeg.h>

#include "preview/PictureDecoder.h"

struct TQtPicture;

// The decoder's planning, told by a file's headers alone: which decoder, at
// what size, at what memory (PlanDecode in PictureDecoder.h is its public
// face). Any thread.

// The memory of an image of 4 bytes a pixel.
qint64 PixelBytes(const QSize &size);

// A TurboJPEG decompressor, destroyed with this object.
class TTurboHandle
{
public:
    TTurboHandle() : m_handle(tjInitDecompress()) {}
    ~TTurboHandle()
    {
        if (m_handle)
            tjDestroy(m_handle);
    }
    TTurboHandle(const TTurboHandle &) = delete;
    TTurboHandle &operator=(const TTurboHandle &) = delete;
    tjhandle get() const { return m_handle; }

private:
    tjhandle m_handle;
};

// The JPEG's plan: TurboJPEG decodes at one of its scaled sizes, the
// smallest that holds what is shown within the budget, else the largest
// within it; Qt's reader decodes at full size (with its copies, as for any
// picture it reads). Over the budget, the plan tells the least a decode
// would take. Returns whether TurboJPEG decodes it.
bool PlanJpeg(QByteArrayView data, const TPictureRequest &request, tjhandle handle, TDecodePlan &plan);

// The plan of a picture Qt's reader decodes, read through picture (made for
// plan.format).
void PlanQt(const QByteArray &data, TQtPicture &picture, const TPictureRequest &request, TDecodePlan &plan);
