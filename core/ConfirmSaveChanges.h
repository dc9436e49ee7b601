// The question every screen asks before it closes with unsaved changes.
#pragma once

namespace ui {
class Window;
}

// "データが変更されています。保存して終了しますか？" with Yes/No/Cancel; returns ui::IDYES (save and close),
// ui::IDNO (close without saving) or ui::IDCANCEL (stay).
int ConfirmSaveChanges(const ui::Window* owner);
