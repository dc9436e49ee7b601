// The program: the application object runs start-up, the message loop and shut-down.
#include <cstdlib>

#include "app/CQN_KR7720RmtPcApp.h"
#include "app/PlugScreens.h"
#include "platform/os/ProgramInfo.h"
#include "platform/ui/App.h"

namespace {

class QuilmarApp : public ui::App {
  public:
    QuilmarApp(int& argc, char** argv) : ui::App(argc, argv), app_(os::ProgramPath()) {}

    bool InitInstance() override {
        if (app_.InitInstance()) {
            return true;
        }
        if (app_.EndsAtOnce()) {
            // A running instance keeps running untouched: nothing of the shut-down runs here.
            std::_Exit(0);
        }
        return false;
    }
    int ExitInstance() override {
        app_.ExitInstance();
        return ui::App::ExitInstance();
    }

  private:
    CQN_KR7720RmtPcApp app_;
};

}  // namespace

int main(int argc, char** argv) {
    PlugInTermScreens();
    QuilmarApp app(argc, argv);
    return app.Run();
}
