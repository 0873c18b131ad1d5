#include "app/Settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/SharedState.h"
#include "util/IniFile.h"

QString SettingsFileOverride;
QString ImageHostBaseUrlOverride;

QString SettingsFilePath()
{
    if (!SettingsFileOverride.isEmpty())
        return SettingsFileOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini");
}

void LoadSettings()
{
    RecentFolders = std::make_unique<QStringList>();
    const QString path = SettingsFilePath();
    if (QFileInfo(path).isFile()) {
        const TIniFile ini(path);
        for (int n = 1; n <= 15; ++n) {
            const QString folder = ini.ReadString(QStringLiteral("Paths"), QString::number(n), QString());
            if (!folder.isEmpty())
                RecentFolders->append(folder);
        }
        const QString base = ini.ReadString(QStringLiteral("Board"), QStringLiteral("ImageHostBaseUrl"), QString());
        if (!base.isEmpty())
            ImageHostBaseUrl = base;
        const QString agent = ini.ReadString(QStringLiteral("Board"), QStringLiteral("UserAgent"), QString());
        if (!agent.isEmpty())
            UserAgent = agent;
    }
    if (!ImageHostBaseUrlOverride.isEmpty())
        ImageHostBaseUrl = ImageHostBaseUrlOverride;
}

void SaveRecentFolders()
{
    if (!RecentFolders || RecentFolders->isEmpty())
        return;
    TIniFile ini(SettingsFilePath());
    for (int i = 0; i < RecentFolders->size(); ++i)
        ini.WriteString(QStringLiteral("Paths"), QString::number(i + 1), RecentFolders->at(i));
}
