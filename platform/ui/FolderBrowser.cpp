/*
 * Offers a modal choice of folder. While a test script is installed, the script answers from its
 * queue and records each question. Otherwise a Qt file dialog runs, limited to directories and
 * using Qt's own widgets rather than the platform's.
 */
#include "platform/ui/FolderBrowser.h"

#include "platform/ui/Window.h"

#include <QFileDialog>
#include <QPointer>

namespace ui {

namespace {
// The script constructed most recently; Browse consults it first.
test::FolderBrowserScript* activeScript = nullptr;
}

std::optional<std::string> FolderBrowser::Browse(const Window* owner, std::string_view title,
                                                 std::string_view start) {
    if (activeScript != nullptr)
        return activeScript->Respond(title, start);
    // On the heap: a message handled while the browser is up may destroy its owner, and the browser with it.
    const QPointer<QFileDialog> dialog =
        new QFileDialog(owner != nullptr ? owner->Widget() : nullptr,
                        QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                        QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // A dialog destroyed during exec counts as cancelled.
    if (dialog.isNull())
        return std::nullopt;
    std::optional<std::string> folder;
    if (accepted && !dialog->selectedFiles().isEmpty())
        folder = dialog->selectedFiles().first().toStdString();
    delete dialog.data();
    return folder;
}

namespace test {

FolderBrowserScript::FolderBrowserScript() {
    activeScript = this;
}

FolderBrowserScript::~FolderBrowserScript() {
    // The pointer is cleared only by the script still registered, so destroying an older script
    // leaves a newer one in place.
    if (activeScript == this)
        activeScript = nullptr;
}

FolderBrowserScript* FolderBrowserScript::Active() {
    return activeScript;
}

std::optional<std::string> FolderBrowserScript::Respond(std::string_view title, std::string_view start) {
    // The question is recorded before the answer queue is checked.
    calls.emplace_back(std::string(title), std::string(start));
    if (answers_.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace test
}  // namespace ui
