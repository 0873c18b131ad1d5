// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <functional>

#include <QRect>
#include <QSize>

class QWidget;

// The designed forms' anchored layout. Window's thread.

// Edges of a child that keep their distance to the same edges of the parent
// when the parent is resized.
enum TAnchor : int {
    akLeft = 1,
    akTop = 2,
    akRight = 4,
    akBottom = 8,
    akAll = akLeft | akTop | akRight | akBottom,
};

// Places child at its designed rectangle, given for a parent of the designed
// size, and from then on keeps its anchored edges in place as the parent
// resizes. An edge pair anchored on both sides stretches the child.
void SetAnchors(QWidget *child, const QRect &designed, const QSize &designedParent, int anchors);

// Changes the anchors of a child already placed, keeping its present geometry
// as the new base (as changing anchors at run time does).
void ChangeAnchors(QWidget *child, int anchors);

// Moves or resizes an anchored child by program, as setting its bounds at run
// time does: the new geometry becomes its base for later resizes.
void SetAnchoredGeometry(QWidget *child, const QRect &rect);

// Runs handler whenever parent has been resized, after its anchored children
// were placed (the parent's OnResize).
void OnAnchorsPlaced(QWidget *parent, std::function<void()> handler);
