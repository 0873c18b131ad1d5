// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/Anchors.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

// Keeps anchored children in place as their parent is resized. Each child carries its base,
// meaning its rectangle, the parent size that goes with it and its anchors, in a dynamic property,
// and each parent owns one event filter that re-places those children on a resize. The public
// functions write the base first and then make sure the filter exists. They dereference the
// child's parent, so a child must have one.
struct AnchorBase
{
    QRect rect;       // geometry at the base parent size
    QSize parentSize; // parent size when rect was taken
    int anchors = akLeft | akTop;
};

const char *const BaseProperty = "quorvexAnchorBase";
const char *const KeeperName = "quorvexAnchorKeeper";

AnchorBase baseOf(QWidget *child)
{
    const QVariantList v = child->property(BaseProperty).toList();
    // Without a stored base, the present geometry and parent size stand in, so the size difference
    // is zero and the child stays put.
    if (v.size() != 3)
        return {child->geometry(), child->parentWidget() ? child->parentWidget()->size() : QSize(),
                akLeft | akTop};
    return {v[0].toRect(), v[1].toSize(), v[2].toInt()};
}

void storeBase(QWidget *child, const AnchorBase &base)
{
    child->setProperty(BaseProperty, QVariantList{base.rect, base.parentSize, base.anchors});
}

// One axis: position and length for a parent grown by delta.
void placeAxis(int &pos, int &len, int delta, bool nearEdge, bool farEdge)
{
    // With a delta of 100, position 300 and length 80 become 300 and 180 with both edges anchored,
    // or 400 and 80 with the far edge alone. Otherwise nothing changes.
    if (nearEdge && farEdge)
        len += delta;
    else if (farEdge)
        pos += delta;
}

// Works from the stored base, not from the present geometry, so repeated resizes add up no error
// and a child squeezed to nothing regains its size.
void place(QWidget *child)
{
    const AnchorBase base = baseOf(child);
    const QSize parent = child->parentWidget()->size();
    int x = base.rect.x(), w = base.rect.width(), y = base.rect.y(), h = base.rect.height();
    placeAxis(x, w, parent.width() - base.parentSize.width(), base.anchors & akLeft, base.anchors & akRight);
    placeAxis(y, h, parent.height() - base.parentSize.height(), base.anchors & akTop,
              base.anchors & akBottom);
    // A parent much smaller than the base would make a stretched length negative; it stops at
    // zero.
    child->setGeometry(x, y, qMax(0, w), qMax(0, h));
}

// Re-places the anchored children of one parent whenever it is resized.
class AnchorKeeper final : public QObject
{
public:
    // Being a child of the parent, the keeper is deleted together with it.
    explicit AnchorKeeper(QWidget *parent) : QObject(parent)
    {
        setObjectName(QLatin1String(KeeperName));
        parent->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            for (QObject *child : watched->children()) {
                auto *w = qobject_cast<QWidget *>(child);
                // Children never given a base are left to whoever placed them.
                if (w && w->property(BaseProperty).isValid())
                    place(w);
            }
            if (onPlaced)
                onPlaced();
        }
        // The parent still has to handle its own resize event.
        return false;
    }

    std::function<void()> onPlaced;
};

AnchorKeeper *ensureKeeper(QWidget *parent)
{
    // The name marks the one keeper of a parent. The class has no Q_OBJECT, so it is looked up as
    // a plain QObject and cast.
    if (auto *keeper = parent->findChild<QObject *>(QLatin1String(KeeperName), Qt::FindDirectChildrenOnly))
        return static_cast<AnchorKeeper *>(keeper);
    return new AnchorKeeper(parent);
}

} // namespace

void SetAnchors(QWidget *child, const QRect &designed, const QSize &designedParent, int anchors)
{
    storeBase(child, {designed, designedParent, anchors});
    ensureKeeper(child->parentWidget());
    // The parent may already differ from its designed size, so the child is adjusted at once
    // instead of at the next resize.
    place(child);
}

void ChangeAnchors(QWidget *child, int anchors)
{
    storeBase(child, {child->geometry(), child->parentWidget()->size(), anchors});
    ensureKeeper(child->parentWidget());
}

void SetAnchoredGeometry(QWidget *child, const QRect &rect)
{
    child->setGeometry(rect);
    // The old anchors are read before storeBase overwrites them; a child without a base becomes
    // anchored left and top.
    const int anchors = child->property(BaseProperty).isValid() ? baseOf(child).anchors : (akLeft | akTop);
    storeBase(child, {rect, child->parentWidget()->size(), anchors});
    ensureKeeper(child->parentWidget());
}

void OnAnchorsPlaced(QWidget *parent, std::function<void()> handler)
{
    // A parent has one handler: a later call replaces the earlier one.
    ensureKeeper(parent)->onPlaced = std::move(handler);
}
