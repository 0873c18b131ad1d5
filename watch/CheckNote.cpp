#include "watch/CheckNote.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Failures where the server did not answer, as opposed to an answer or an
// address that is of no use.
bool IsSilence(TNetFailure failure)
{
    switch (failure) {
    case TNetFailure::NoConnection:
    case TNetFailure::ConnectTimeout:
    case TNetFailure::Stalled:
    case TNetFailure::TooSlow:
    case TNetFailure::ConnectionLost:
    case TNetFailure::BodyCutShort:
        return true;
    default:
        return false;
    }
}

QString PicturesText(qsizetype count)
{
    if (count == 0)
        return QCoreApplication::translate("CheckNote", "no new pictures");
    if (count == 1)
        return QCoreApplication::translate("CheckNote", "1 new picture");
    return QCoreApplication::translate("CheckNote", "%1 new pictures").arg(count);
}

} // namespace

QString CheckResultText(const TCheckResult &result)
{
    if (!result.opened || result.failure == TNetFailure::TooLarge) {
        if (result.cancelled || result.failure == TNetFailure::Cancelled)
            return QCoreApplication::translate("CheckNote", "cancelled, nothing read");
        return (IsSilence(result.failure)
                    ? QCoreApplication::translate("CheckNote", "no answer from the server: ")
                    : QCoreApplication::translate("CheckNote", "page not read: ")) +
               result.failureText;
    }
    if (result.gone)
        return QCoreApplication::translate("CheckNote", "thread gone (404 page)");

    QStringList parts;
    if (result.status < 200 || result.status > 299)
        parts.append(result.status > 0
                         ? QCoreApplication::translate("CheckNote", "HTTP %1").arg(result.status)
                         : QCoreApplication::translate("CheckNote", "unreadable status"));
    if (result.newPictures > 0 || parts.isEmpty())
        parts.append(PicturesText(result.newPictures));
    QString text = parts.join(QStringLiteral(", "));
    if (result.cancelled || result.failure == TNetFailure::Cancelled)
        text += QCoreApplication::translate("CheckNote", " (reading cancelled)");
    else if (result.failure != TNetFailure::None)
        text += QCoreApplication::translate("CheckNote", " (page cut short: ") + result.failureText +
                QLatin1Char(')');
    return text;
}
