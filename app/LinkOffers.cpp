// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "app/LinkOffers.h"

#include <utility>

#include <QApplication>
#include <QDropEvent>
#include <QScopeGuard>
#include <QWidget>

#include "app/HandedLinks.h"
#include "app/Log.h"

namespace {

// While a modal window is up, the next offer looks again this often.
constexpr int ModalPollMs = 250;

} // namespace

TLinkOffers::TLinkOffers(std::function<void(const QStringList &)> addThreads, QObject *parent)
    : QObject(parent), m_addThreads(std::move(addThreads))
{
    m_next.setSingleShot(true);
    connect(&m_next, &QTimer::timeout, this, &TLinkOffers::offerNext);
}

void TLinkOffers::Offer(const QStringList &links)
{
    if (links.isEmpty())
        return;
    if (m_waiting.size() >= MaxWaitingHandovers) {
        qCInfo(lcApp) << "links handed over dropped: already" << MaxWaitingHandovers << "hand-overs wait";
        return;
    }
    // While the dialog is open the links just wait here; offerNext starts the timer again when it
    // closes.
    m_waiting.append(links);
    if (!m_dialogOpen)
        m_next.start(0);
}

void TLinkOffers::offerNext()
{
    if (m_waiting.isEmpty() || m_dialogOpen)
        return;
    if (QApplication::activeModalWidget()) {
        m_next.start(ModalPollMs);
        return;
    }
    // Taken off the list before the dialog opens: its event loop may call Offer, which appends to
    // m_waiting.
    const QStringList links = m_waiting.takeFirst();
    m_dialogOpen = true;
    // Runs however m_addThreads ends, by an exception too; otherwise m_dialogOpen would stay true
    // and no later links would be offered.
    const auto next = qScopeGuard([this] {
        m_dialogOpen = false;
        if (!m_waiting.isEmpty())
            m_next.start(0);
    });
    m_addThreads(links);
}

QStringList TakeDroppedLinks(QDropEvent &event)
{
    // Copying is tried first. The first action the source allows settles the result, even an empty
    // one, since the links are the same for either action.
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (!(event.possibleActions() & action))
            continue;
        QStringList links = DroppedLinks(*event.mimeData());
        if (!links.isEmpty()) {
            event.setDropAction(action);
            event.accept();
        }
        return links;
    }
    return {};
}

void BringToFront(QWidget &window)
{
    // Only the minimized flag is cleared, so a maximized window comes back maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
