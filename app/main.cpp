// The program: the application object runs start-up, the message loop and shut-down.
//
// Quilmar [--data-folder <folder>]: the data (settings file, databases, logs) live in the folder named, else
// beside the program file; the program's own files are always found beside the program file.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstdlib>

#include "app/CQN_KR7720RmtPcApp.h"
#include "app/DataFolderOption.h"
#include "app/PlugScreens.h"
#include "platform/os/ProgramInfo.h"
#include "platform/ui/App.h"

namespace {

DataFolderOption OptionOf(int argc, char** argv) {
    return ParseDataFolderOption(std::vector<std::string>(argv + 1, argv + argc));
}

class QuilmarApp : public ui::App {
  public:
    // The Qt application object takes its own arguments out first; the data folder is read from the rest.
    QuilmarApp(int& argc, char** argv) : ui::App(argc, argv), app_(os::ProgramPath(), OptionOf(argc, argv)) {}

    bool InitInstance() override {
        if (app_.InitInstance()) {
            return true;
        }
        if (app_.EndsAtOnce()) {
            // A running instance keeps running untouched: nothing of the shut-down runs here.
            std::_Exit(app_.StatusAtOnce());
        }
        return false;
    }
    int ExitInstance() override {
        const int failedStart = app_.ExitInstance();
        const int run = ui::App::ExitInstance();
        return failedStart != 0 ? failedStart : run;
    }

  private:
    CQN_KR7720RmtPcApp app_;
};

}  // namespace

int main(int argc, char** argv) {
    PlugInTermScreens();
    QuilmarApp app(argc, argv);
    // Plugins loaded from now on come from Qt's own folder only. Those the application object loads as it is
    // made (the platform, its theme) are also looked for beside the program file, which is why the program
    // files stand where only root writes; a data folder is never looked in.
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    return app.Run();
}
