#include "TFliteModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <atomic>
#include <mutex>

#include "synth/flite/FliteModuleEntry.h"
#include "synth/flite/FliteVoiceNames.h"

namespace {

// The module of the process. Loading it takes loadMutex for as long as the library
// takes to load; the folder has a mutex of its own, held only to read or set it, so that
// asking whether the module is there never waits for a load.
struct TModule
{
    std::mutex FolderMutex;
    QString Folder;  // empty: the program's

    std::mutex LoadMutex;
    bool Tried = false;                                             // under LoadMutex
    std::atomic<VoxtideCreateFliteFunction *> CreateSynthesizer{};  // set once, under LoadMutex
};

TModule &Module()
{
    static TModule module;
    return module;
}

QString ModulePath(TModule &module)
{
    QString folder;
    {
        std::lock_guard lock(module.FolderMutex);
        folder = module.Folder;
    }
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QString::fromLatin1(TFliteModule::FileName));
}

bool ModuleInstalled(TModule &module)
{
    return QFile::exists(ModulePath(module));
}

// Loads the module once; true when its entry point was found.
bool Load(TModule &module)
{
    std::lock_guard lock(module.LoadMutex);
    if (!module.Tried) {
        module.Tried = true;
        QLibrary library(ModulePath(module));
        if (library.load()) {
            module.CreateSynthesizer =
                reinterpret_cast<VoxtideCreateFliteFunction *>(library.resolve(VoxtideCreateFliteName));
        }
        if (!module.CreateSynthesizer)
            qWarning("TFliteModule: the Flite voices are not available: %s", qUtf8Printable(library.errorString()));
    }
    return module.CreateSynthesizer != nullptr;
}

// Stands for the module's synthesiser until it is first needed, then loads the module
// and hands every call on to the synthesiser made there. Render loads it, on the
// rendering thread; CanSpeak never waits for that load.
class TDeferredFlite final : public ISynthesizer
{
public:
    // Until the module is loaded, a voice of the list can speak when the module is
    // there: the voices are built into it. So choosing the default voice at start-up
    // loads nothing; the first text does.
    bool CanSpeak(const QString &voice) override
    {
        if (ISynthesizer *made = real.load())
            return made->CanSpeak(voice);
        return FliteVoiceIndex(voice) >= 0 && ModuleInstalled(Module());
    }
    bool Render(const TRequest &request, ISampleSink &sink) override
    {
        ISynthesizer *made = Real();
        return made && made->Render(request, sink);
    }

private:
    ISynthesizer *Real()
    {
        std::lock_guard lock(mutex);
        if (!tried) {
            tried = true;
            if (Load(Module())) {
                owned.reset(Module().CreateSynthesizer.load()());
                real = owned.get();
            }
        }
        return owned.get();
    }

    std::mutex mutex;  // guards tried and owned; held while the module loads
    bool tried = false;
    std::unique_ptr<ISynthesizer> owned;
    std::atomic<ISynthesizer *> real{nullptr};  // owned's, once made: read without the mutex
};

}  // namespace

void TFliteModule::SetFolder(const QString &folder)
{
    std::lock_guard lock(Module().FolderMutex);
    Module().Folder = folder;
}

QList<TVoiceToken> TFliteModule::Voices()
{
    return ModuleInstalled(Module()) ? FliteVoiceTokens() : QList<TVoiceToken>();
}

std::unique_ptr<ISynthesizer> TFliteModule::Create()
{
    return std::make_unique<TDeferredFlite>();
}
