// The registration editor run modally: `body` drives it from inside its modal loop. The editor ends when a
// page closes it or, failing that, when the body is done.
#pragma once

#include <functional>

#include "editor/CRegEditorDlg.h"
#include "platform/ui/ModalHook.h"

inline void RunRegEditor(const std::function<void(CRegEditorDlg&)>& body) {
    CRegEditorDlg editor;
    ui::test::ModalHook::Push([&](ui::Dialog& d) {
        auto& dlg = dynamic_cast<CRegEditorDlg&>(d);
        body(dlg);
        if (!dlg.IsEnded())
            dlg.EndDialog(ui::IDCANCEL);
    });
    editor.DoModal();
}
