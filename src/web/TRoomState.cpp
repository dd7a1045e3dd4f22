#include "TRoomState.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/TRoomBoard.h"
#include "core/TimeText.h"
#include "speech/TextCut.h"

namespace {
const QString NoneAhead = QStringLiteral("--:--");

QString StateName(TPlayState state)
{
    switch (state) {
    case psPlaying:
        return QStringLiteral("running");
    case psPaused:
        return QStringLiteral("paused");
    case psStopped:
        break;
    }
    return QStringLiteral("stopped");
}

void PutSeconds(QJsonObject &object, const char *name, const char *textName, std::optional<qint32> seconds)
{
    object.insert(QLatin1String(name), seconds ? QJsonValue(*seconds) : QJsonValue(QJsonValue::Null));
    object.insert(QLatin1String(textName), seconds ? TimeText::FormatMinSec(*seconds) : NoneAhead);
}
}  // namespace

QByteArray TRoomState::Json(const TRoomBoard &board, const QString &room, const QString &langCode)
{
    QJsonObject object{
        {QStringLiteral("v"), 1},
        {QStringLiteral("room"), room},
        {QStringLiteral("lang"), langCode},
        {QStringLiteral("state"), StateName(board.State())},
        {QStringLiteral("elapsed"), board.ElapsedSec()},
        {QStringLiteral("next"), TextCut::Shortened(board.NextText(), MaxTextLength)},
        {QStringLiteral("speaking"), TextCut::Shortened(board.SpeakingText(), MaxTextLength)},
    };
    PutSeconds(object, "remaining", "remainingText", board.SecondsToEnd());
    PutSeconds(object, "nextIn", "nextInText", board.SecondsToNext());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
