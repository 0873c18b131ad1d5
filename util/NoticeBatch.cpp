// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "util/NoticeBatch.h"

#include <utility>

#include <QCoreApplication>

namespace {

// subject as a notice names it: on one line, at most NameChars characters.
QString shortName(const QString &subject)
{
    QString name = subject.left(TNoticeBatch::NameChars + 1);
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    name = name.trimmed();
    if (name.size() <= TNoticeBatch::NameChars)
        return name;
    name.truncate(TNoticeBatch::NameChars - 1);
    if (name.back().isHighSurrogate())
        name.chop(1);
    return name + QChar(0x2026);
}

// One text for one, another for more: English and German need no other form.
QString lineOf(TNoticeKind kind, const TNoticeBatch::TNews::TOfKind &news)
{
    QString names = news.Names.join(QStringLiteral(", "));
    if (news.MoreNames)
        names += QStringLiteral(", ") + QChar(0x2026);
    const bool one = news.Count == 1;
    switch (kind) {
    case TNoticeKind::ThreadGone:
        return one ? QCoreApplication::translate("TNoticeBatch", "Thread gone (404): %1").arg(names)
                   : QCoreApplication::translate("TNoticeBatch", "%1 threads gone (404): %2")
                         .arg(news.Count)
                         .arg(names);
    case TNoticeKind::ThreadFailing:
        return one ? QCoreApplication::translate("TNoticeBatch", "Checks keep failing: %1").arg(names)
                   : QCoreApplication::translate("TNoticeBatch", "Checks keep failing for %1 threads: %2")
                         .arg(news.Count)
                         .arg(names);
    case TNoticeKind::PictureGivenUp:
        return one ? QCoreApplication::translate("TNoticeBatch", "Picture given up, in: %1").arg(names)
                   : QCoreApplication::translate("TNoticeBatch", "%1 pictures given up, in: %2")
                         .arg(news.Count)
                         .arg(names);
    }
    return QString();
}

} // namespace

bool TNoticeBatch::TNews::IsEmpty() const
{
    for (const TOfKind &kind : Kinds)
        if (kind.Count > 0)
            return false;
    return true;
}

void TNoticeBatch::TNews::TOfKind::AddName(const QString &name)
{
    if (Names.contains(name))
        return;
    if (Names.size() < NamesShown)
        Names.append(name);
    else
        MoreNames = true;
}

void TNoticeBatch::TNews::Add(TNoticeKind kind, const QString &subject)
{
    TOfKind &news = Kinds[size_t(kind)];
    ++news.Count;
    news.AddName(shortName(subject));
}

void TNoticeBatch::TNews::Add(const TNews &other)
{
    for (size_t k = 0; k < Kinds.size(); ++k) {
        TOfKind &news = Kinds[k];
        const TOfKind &more = other.Kinds[k];
        news.Count += more.Count;
        news.MoreNames = news.MoreNames || more.MoreNames;
        for (const QString &name : more.Names)
            news.AddName(name);
    }
}

QString TNoticeBatch::BodyOf(const TNews &news)
{
    QStringList lines;
    for (const TNoticeKind kind :
         {TNoticeKind::ThreadGone, TNoticeKind::ThreadFailing, TNoticeKind::PictureGivenUp}) {
        const TNews::TOfKind &ofKind = news.Kinds[size_t(kind)];
        if (ofKind.Count > 0)
            lines.append(lineOf(kind, ofKind));
    }
    return lines.join(QLatin1Char('\n'));
}

TNoticeBatch::TNoticeBatch(TClock clock, TNoticeSink &sink) : m_clock(std::move(clock)), m_sink(sink) {}

void TNoticeBatch::Add(TNoticeKind kind, const QString &subject)
{
    if (m_pending.IsEmpty())
        m_firstPendingAt = m_clock->Now();
    m_pending.Add(kind, subject);
}

void TNoticeBatch::Tick()
{
    if (m_pending.IsEmpty())
        return;
    const quint32 now = m_clock->Now();
    if (quint32(now - m_firstPendingAt) < SettleMs)
        return;
    if (m_lastShownAt && quint32(now - *m_lastShownAt) < MinGapMs)
        return;
    const bool replaces = m_previousOnScreen && m_lastShownAt && quint32(now - *m_lastShownAt) < OnScreenMs;
    if (!replaces)
        m_shown = TNews();
    m_shown.Add(m_pending);
    m_pending = TNews();
    m_lastShownAt = now;
    TNotice notice;
    notice.Title = QCoreApplication::translate("Quorvex", "Quorvex");
    notice.Body = BodyOf(m_shown);
    notice.ReplacesPrevious = replaces;
    m_previousOnScreen = m_sink.Show(notice);
}
