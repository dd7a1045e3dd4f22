#include "TFliteModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <mutex>

#include "FliteModuleEntry.h"

namespace {

struct TModule
{
    std::mutex Mutex;
    QString Folder;
    bool Tried = false;
    VoxtideFliteVoicesFunction *ListVoices = nullptr;
    VoxtideCreateFliteFunction *CreateSynthesizer = nullptr;
};

TModule &Module()
{
    static TModule module;
    return module;
}

// Loads the module once; true when both entry points were found.
bool Load(TModule &module)
{
    std::lock_guard lock(module.Mutex);
    if (!module.Tried) {
        // Set before the attempt, so a failure is remembered and not retried.
        module.Tried = true;
        const QString folder = module.Folder.isEmpty() ? QCoreApplication::applicationDirPath() : module.Folder;
        // This local object may go out of scope: QLibrary's destructor does not unload the
        // library, so the resolved pointers stay valid.
        QLibrary library(QDir(folder).filePath(QString::fromLatin1(TFliteModule::FileName)));
        if (library.load()) {
            module.ListVoices = reinterpret_cast<VoxtideFliteVoicesFunction *>(library.resolve(VoxtideFliteVoicesName));
            module.CreateSynthesizer =
                reinterpret_cast<VoxtideCreateFliteFunction *>(library.resolve(VoxtideCreateFliteName));
        }
        if (!module.ListVoices || !module.CreateSynthesizer) {
            qWarning("TFliteModule: the Flite voices are not available: %s", qUtf8Printable(library.errorString()));
            // If just one entry point was found, both are cleared, so testing CreateSynthesizer
            // alone answers for the pair.
            module.ListVoices = nullptr;
            module.CreateSynthesizer = nullptr;
        }
    }
    return module.CreateSynthesizer != nullptr;
}

// Stands for the module's synthesiser until it is first needed, then loads the module
// and hands every call on to the synthesiser made there.
class TDeferredFlite final : public ISynthesizer
{
public:
    bool CanSpeak(const QString &voice) override
    {
        ISynthesizer *real = Real();
        return real && real->CanSpeak(voice);
    }
    bool Render(const TRequest &request, ISampleSink &sink) override
    {
        ISynthesizer *real = Real();
        return real && real->Render(request, sink);
    }

private:
    ISynthesizer *Real()
    {
        // Held while the synthesiser is made, not during the CanSpeak or Render call that follows.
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
    // The folder counts only until the first Load, which reads it once.
    std::lock_guard lock(Module().Mutex);
    Module().Folder = folder;
}

QList<TVoiceToken> TFliteModule::Voices()
{
    QList<TVoiceToken> voices;
    if (Load(Module()))
        Module().ListVoices(&voices);
    return voices;
}

std::unique_ptr<ISynthesizer> TFliteModule::Create()
{
    return std::make_unique<TDeferredFlite>();
}
