#include "TEspeakVoiceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <espeak-ng/speak_lib.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <optional>

#include "synth/espeak/TEspeakVoiceFile.h"

namespace {

// Windows language identifiers for espeak-ng's language tags. English other than US
// English takes British English's 809: the Caribbean English voice (en-029) comes before
// the US one in espeak-ng's order, and its own identifier 2409 contains 409, which
// would make it the default voice of an English interface.
struct TLanguageId
{
    const char *Tag;
    const char *Id;
};

constexpr TLanguageId LanguageIdTable[] = {
    {"af", "436"},    {"am", "45e"},     {"ar", "401"},    {"as", "44d"},   {"az", "42c"},    {"ba", "46d"},
    {"be", "423"},    {"bg", "402"},     {"bn", "445"},    {"bs", "141a"},  {"ca", "403"},    {"chr", "45c"},
    {"cmn", "804"},   {"cs", "405"},     {"cy", "452"},    {"da", "406"},   {"de", "407"},    {"el", "408"},
    {"en", "809"},    {"en-gb", "809"},  {"en-us", "409"}, {"es", "c0a"},   {"es-es", "c0a"}, {"es-419", "580a"},
    {"es-mx", "80a"}, {"et", "425"},     {"eu", "42d"},    {"fa", "429"},   {"fi", "40b"},    {"fr", "40c"},
    {"fr-be", "80c"}, {"fr-ch", "100c"}, {"ga", "83c"},    {"gd", "491"},   {"gn", "474"},    {"gu", "447"},
    {"haw", "475"},   {"he", "40d"},     {"hi", "439"},    {"hr", "41a"},   {"hu", "40e"},    {"hy", "42b"},
    {"id", "421"},    {"is", "40f"},     {"it", "410"},    {"ja", "411"},   {"ka", "437"},    {"kk", "43f"},
    {"kl", "46f"},    {"kn", "44b"},     {"ko", "412"},    {"kok", "457"},  {"ky", "440"},    {"lb", "46e"},
    {"lt", "427"},    {"lv", "426"},     {"mi", "481"},    {"mk", "42f"},   {"ml", "44c"},    {"mr", "44e"},
    {"ms", "43e"},    {"mt", "43a"},     {"my", "455"},    {"nb", "414"},   {"ne", "461"},    {"nl", "413"},
    {"no", "414"},    {"om", "472"},     {"or", "448"},    {"pa", "446"},   {"pl", "415"},    {"pt", "816"},
    {"pt-br", "416"}, {"qu", "46b"},     {"quc", "486"},   {"ro", "418"},   {"ru", "419"},    {"sd", "859"},
    {"si", "45b"},    {"sk", "41b"},     {"sl", "424"},    {"smj", "143b"}, {"sq", "41c"},    {"sr", "281a"},
    {"sv", "41d"},    {"sw", "441"},     {"ta", "449"},    {"te", "44a"},   {"th", "41e"},    {"tk", "442"},
    {"tn", "432"},    {"tr", "41f"},     {"tt", "444"},    {"ug", "480"},   {"uk", "422"},    {"ur", "420"},
    {"uz", "443"},    {"vi", "42a"},     {"yue", "c04"},   {"zh", "804"},
};

QString LanguageId(QString tag)
{
    tag = tag.toLower();
    while (!tag.isEmpty()) {
        for (const TLanguageId &entry : LanguageIdTable) {
            if (tag == QLatin1String(entry.Tag))
                return QLatin1String(entry.Id);
        }
        const qsizetype dash = tag.lastIndexOf(u'-');
        if (dash < 0)
            break;
        tag.truncate(dash);
    }
    return QString();
}

bool IsDir(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// espeak-ng's reading of a data path: its espeak-ng-data subfolder, or else the folder
// itself when that is allowed.
QString CheckDataPath(const QString &path, bool allowFolder)
{
    if (path.isEmpty())
        return QString();
    const QString inside = path + QStringLiteral("/espeak-ng-data");
    if (IsDir(inside))
        return inside;
    return allowFolder && IsDir(path) ? path : QString();
}

bool IsEspeakLibrary(const char *path)
{
    return path && QFileInfo(QFile::decodeName(path)).fileName().startsWith(QStringLiteral("libespeak-ng.so"));
}

int FindEspeakLibrary(dl_phdr_info *info, size_t, void *data)
{
    if (!IsEspeakLibrary(info->dlpi_name))
        return 0;
    *static_cast<QString *>(data) = QFile::decodeName(info->dlpi_name);
    return 1;
}

// The folder of the loaded espeak-ng library: the one holding espeak_Info (which is only
// looked at, never called), or, where the program's own stub stands for that function,
// the library of that name among the loaded ones.
QString EspeakLibraryFolder()
{
    QString library;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&espeak_Info), &info) && IsEspeakLibrary(info.dli_fname))
        library = QFile::decodeName(info.dli_fname);
    else
        dl_iterate_phdr(FindEspeakLibrary, &library);
    return library.isEmpty() ? QString() : QFileInfo(QFileInfo(library).canonicalFilePath()).absolutePath();
}

// The data installed with the library: espeak-ng is built with its data beside the
// library (Debian: /usr/lib/<triplet>/espeak-ng-data) or in the share folder of its
// prefix (/usr/share/espeak-ng-data, /usr/local/share/espeak-ng-data).
QString InstalledDataFolder()
{
    const QString libraryFolder = EspeakLibraryFolder();
    QStringList candidates;
    if (!libraryFolder.isEmpty()) {
        candidates << libraryFolder + QStringLiteral("/espeak-ng-data")
                   << QDir::cleanPath(libraryFolder + QStringLiteral("/../share/espeak-ng-data"));
    }
    candidates << QStringLiteral("/usr/share/espeak-ng-data") << QStringLiteral("/usr/local/share/espeak-ng-data");
    for (const QString &candidate : candidates) {
        if (IsDir(candidate))
            return candidate;
    }
    return QString();
}

// One voice file found in the data folder, and what it says.
struct TVoiceFile
{
    QByteArray Identifier;  // the path below voices/ or lang/
    TEspeakVoiceFile Read;
};

// Every voice file below folder, as espeak-ng finds them: hidden names and empty files
// are passed over, subfolders searched.
void ReadVoiceFolder(const QString &root, const QString &folder, QList<TVoiceFile> &voices)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            ReadVoiceFolder(root, entry.filePath(), voices);
            continue;
        }
        if (entry.size() <= 0)
            continue;
        // A file that names no language is no voice of espeak-ng's list.
        const std::optional<TEspeakVoiceFile> read = TEspeakVoiceFile::Read(entry.filePath());
        if (read && !read->Languages.isEmpty())
            voices.append({QFile::encodeName(QDir(root).relativeFilePath(entry.filePath())), *read});
    }
}

QString Description(const TVoiceFile &voice)
{
    QString text = QString::fromUtf8(voice.Read.Name);
    text.replace(u'_', u' ');
    text = text.simplified();
    if (text.isEmpty())
        text = QString::fromUtf8(voice.Identifier.mid(voice.Identifier.lastIndexOf('/') + 1));
    return text;
}

}  // namespace

QString TEspeakVoiceList::DataFolder(const QString &dataPath)
{
    // As TEspeakVoice: a folder asked for by name must exist, and is the one used.
    const QString path = dataPath.isEmpty() ? qEnvironmentVariable("ESPEAK_DATA_PATH") : dataPath;
    if (!path.isEmpty())
        return CheckDataPath(path, true);
    const QString home = CheckDataPath(qEnvironmentVariable("HOME"), false);
    return home.isEmpty() ? InstalledDataFolder() : home;
}

QList<TVoiceToken> TEspeakVoiceList::Installed(const QString &dataPath)
{
    const QString data = DataFolder(dataPath);
    if (data.isEmpty())
        return {};
    for (const char *phonemeFile : {"phontab", "phonindex", "phondata"}) {
        if (!IsNonEmptyFile(data + u'/' + QLatin1String(phonemeFile)))
            return {};
    }

    QList<TVoiceFile> files;
    for (const QString &sub : {QStringLiteral("voices"), QStringLiteral("lang")}) {
        const QString folder = data + u'/' + sub;
        if (IsDir(folder))
            ReadVoiceFolder(folder, folder, files);
    }
    std::stable_sort(files.begin(), files.end(), [](const TVoiceFile &a, const TVoiceFile &b) {
        if (a.Read.Languages.first() != b.Read.Languages.first())
            return a.Read.Languages.first() < b.Read.Languages.first();
        if (a.Read.Priority != b.Read.Priority)
            return a.Read.Priority < b.Read.Priority;
        return a.Read.Name < b.Read.Name;
    });

    QList<TVoiceToken> voices;
    for (const TVoiceFile &file : std::as_const(files)) {
        // Variants only change a voice, and espeak-ng leaves them and the mbrola voices
        // out of its list; TEspeakVoice accepts only the voices of that list.
        if (file.Read.Languages.first() == "variant" || file.Identifier.startsWith("mb/"))
            continue;
        // Without its dictionary a voice says next to nothing.
        if (!IsNonEmptyFile(data + u'/' + QFile::decodeName(file.Read.Dictionary) + QStringLiteral("_dict")))
            continue;
        QStringList tags;
        for (const QByteArray &tag : file.Read.Languages)
            tags.append(QString::fromUtf8(tag));
        voices.append(TVoiceToken{QString::fromUtf8(file.Identifier), Description(file), LanguageIds(tags)});
    }
    return voices;
}

QString TEspeakVoiceList::LanguageIds(const QStringList &languageTags)
{
    QStringList ids;
    for (const QString &tag : languageTags) {
        const QString id = LanguageId(tag);
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    return ids.join(u' ');
}
