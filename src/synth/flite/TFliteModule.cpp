#include "TFliteModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <mutex>

#include "synth/flite/FliteModuleEntry.h"
#include "synth/flite/FliteVoiceNames.h"

namespace {

struct TModule
{
    std::mutex Mutex;
    QString Folder;  // empty: the program's
    bool Tried = false;
    VoxtideCreateFliteFunction *CreateSynthesizer = nullptr;
};

TModule &Module()
{
    static TModule module;
    return module;
}

QString ModulePath(const TModule &module)
{
    const QString folder = module.Folder.isEmpty() ? QCoreApplication::applicationDirPath() : module.Folder;
    return QDir(folder).filePath(QString::fromLatin1(TFliteModule::FileName));
}

bool ModuleInstalled(TModule &module)
{
    std::lock_guard lock(module.Mutex);
    return QFile::exists(ModulePath(module));
}

// Loads the module once; true when its entry point was found.
bool Load(TModule &module)
{
    std::lock_guard lock(module.Mutex);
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
// and hands every call on to the synthesiser made there.
class TDeferredFlite final : public ISynthesizer
{
public:
    // Until the module is loaded, a voice of the list can speak when the module is
    // there: the voices are built into it. So choosing the default voice at start-up
    // loads nothing; the first text does.
    bool CanSpeak(const QString &voice) override
    {
        if (ISynthesizer *real = Loaded())
            return real->CanSpeak(voice);
        return FliteVoiceIndex(voice) >= 0 && ModuleInstalled(Module());
    }
    bool Render(const TRequest &request, ISampleSink &sink) override
    {
        ISynthesizer *real = Real();
        return real && real->Render(request, sink);
    }

private:
    ISynthesizer *Loaded()
    {
        std::lock_guard lock(mutex);
        return real.get();
    }

    ISynthesizer *Real()
    {
        std::lock_guard lock(mutex);
        if (!tried) {
            tried = true;
            if (Load(Module()))
                real.reset(Module().CreateSynthesizer());
        }
        return real.get();
    }

    std::mutex mutex;
    bool tried = false;
    std::unique_ptr<ISynthesizer> real;
};

}  // namespace

void TFliteModule::SetFolder(const QString &folder)
{
    std::lock_guard lock(Module().Mutex);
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
