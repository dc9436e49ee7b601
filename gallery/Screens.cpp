// Every screen of the program, once. To add a screen: one entry below — its picture name, how it is shown,
// and a `make` that sets its sample data and makes it as its caller does. The gallery command and the
// every-screen test pick it up from here.
#include "app/CAboutDlg.h"
#include "app/CEnvSettingsDlg.h"
#include "app/CLoginDlg.h"
#include "app/CMainFrame.h"
#include "app/COpeHistoryDlg.h"
#include "app/CTermMenuDlg.h"
#include "app/CTermSelectDlg.h"
#include "app/CUserRegDlg.h"
#include "backup/CBackupRestoreDlg.h"
#include "core/AppState.h"
#include "core/CCopySourceDlg.h"
#include "core/CErrorDlg.h"
#include "core/TermNameIndex.h"
#include "db/TermList.h"
#include "editor/CRegEditorDlg.h"
#include "editor/EditorPages.h"
#include "gallery/GalleryScreen.h"
#include "gallery/SampleEditor.h"
#include "gallery/SampleEditorPages.h"
#include "gallery/SampleHost.h"
#include "gallery/SampleScreens.h"
#include "link/CAlarmHistoryViewDlg.h"
#include "link/CControlOutputDlg.h"
#include "link/CErrorLogViewDlg.h"
#include "link/CSensorBlockDlg.h"

namespace gallery {

// The list is built on the first call only, as a function-local static, and returned by reference.
// No make runs here; each runs only when that screen is rendered. The gallery picks its share by
// index i % n, so the order of this list decides which share renders each screen, not the number
// in a screen's name. Inserting an entry therefore moves every later entry to a different share.
const std::vector<GalleryScreen>& Screens() {
    // Each entry gives the picture name (the PNG is saved as <name>.png), whether the screen is
    // shown modeless or modal, and its make. The main menu, the card search screens and the
    // communication status window are the modeless ones.
    static const std::vector<GalleryScreen> screens = {
        {"00_main_menu", Show::Modeless, MakeMainMenu},
        {"01_terminal_menu", Show::Modal,
         [](SampleHost& host) {
             // Screens that work on one terminal first register the three sample terminals and
             // make the first one current. This happens before the dialog is constructed, so the
             // dialog is built and shown with a terminal already selected.
             SelectSampleTerminal(host);
             return std::make_unique<CTermMenuDlg>();
         }},
        {"02_operation_history", Show::Modal, [](SampleHost&) { return std::make_unique<COpeHistoryDlg>(); }},
        {"03_backup_restore", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CBackupRestoreDlg>();
         }},
        {"04_env_settings", Show::Modal, [](SampleHost&) { return std::make_unique<CEnvSettingsDlg>(); }},
        {"05_user_registration", Show::Modal, [](SampleHost&) { return std::make_unique<CUserRegDlg>(); }},
        {"06_about", Show::Modal, [](SampleHost&) { return std::make_unique<CAboutDlg>(); }},
        {"06_terminal_selection", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CTermSelectDlg>();
         }},
        {"13_registration_editor", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CRegEditorDlg>();
         }},
        {"07_reg_data_read_write", Show::Modal, MakeRegDataRw},
        {"08_forced_start_release", Show::Modal, MakeForcedStart},
        {"12_time_set", Show::Modal, MakeTimeSet},
        {"09_control_output", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CControlOutputDlg>();
         }},
        {"10_sensor_block", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CSensorBlockDlg>();
         }},
        {"11_alarm_history", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CAlarmHistoryViewDlg>();
         }},
        {"33_error_log", Show::Modal,
         [](SampleHost& host) {
             SelectSampleTerminal(host);
             return std::make_unique<CErrorLogViewDlg>();
         }},
        {"13_editor_report_destinations", Show::Modal,
         [](SampleHost& h) { return MakeEditorPageSample(h, page::ReportDest); }},
        {"13_editor_mail_list", Show::Modal,
         [](SampleHost& h) { return MakeEditorPageSample(h, page::MailList); }},
        {"13_editor_disarm_pins", Show::Modal,
         [](SampleHost& h) { return MakeEditorPageSample(h, page::DisarmPin); }},
        {"13_editor_groups", Show::Modal, [](SampleHost& h) { return MakeEditorPageSample(h, page::Group); }},
        {"99_login", Show::Modal, [](SampleHost&) { return std::make_unique<CLoginDlg>(); }},
        {"13_editor_cards", Show::Modal, MakeCardPage},
        {"13_editor_device_config", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 0, page::DeviceConfig); }},
        {"13_editor_guard_destination", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 0, page::GuardDest); }},
        {"13_editor_shared_area", Show::Modal,
         [](SampleHost& h) { return MakeEditorPageSample(h, page::SharedArea); }},
        {"13_editor_input_device", Show::Modal,
         [](SampleHost& h) { return MakeDeviceEditor(h, page::InputExp); }},
        {"13_editor_output_device", Show::Modal,
         [](SampleHost& h) { return MakeDeviceEditor(h, page::OutputExp); }},
        {"13_editor_access_controller", Show::Modal,
         [](SampleHost& h) { return MakeDeviceEditor(h, page::AccessCtrl); }},
        {"13_editor_schedule", Show::Modal, [](SampleHost& h) { return MakeEditorAt(h, 2, page::Schedule); }},
        {"13_editor_own_contacts", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 1, page::TermContact); }},
        {"13_editor_unlock_pin_select", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 0, page::UnlockPinSelect); }},
        {"13_editor_entry_exit", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 2, page::EntryExit); }},
        {"13_editor_lan_mail", Show::Modal, [](SampleHost& h) { return MakeEditorAt(h, 2, page::Lan); }},
        {"13_editor_special_days", Show::Modal,
         [](SampleHost& h) { return MakeEditorAt(h, 2, page::SpecialDay); }},
        {"31_card_search", Show::Modeless, MakeCardSearch},
        {"31_card_search_master", Show::Modeless, MakeMasterCardSearch},
        {"32_card_search_condition", Show::Modeless, MakeCardSearchCond},
        {"32_card_search_progress", Show::Modeless, MakeSearchProgress},
        {"comm_status", Show::Modeless, MakeCommStatus},
        {"copy_source", Show::Modal,
         [](SampleHost& host) {
             // The copy source dialog also needs the terminal name index. After the terminal is
             // selected, the index is emptied and then refilled from the terminal list.
             SelectSampleTerminal(host);
             ClearTermNameIndex();
             // Slot i receives the ID and name of term-list entry i, for every i below TermCount.
             // The index must therefore have at least TermCount slots.
             for (std::size_t i = 0; i < static_cast<std::size_t>(TermCount); ++i)
                 TermNameIndex()[i] = {TermListEntries()[i].TERM_ID, TermListEntries()[i].TERM_NAME};
             return std::make_unique<CCopySourceDlg>();
         }},
        {"error_box", Show::Modal,
         [](SampleHost&) {
             // The error box uses no host data. Its message and detail members are set directly
             // before it is returned, with sample texts for a failed write of basic data caused by
             // a communication error.
             auto box = std::make_unique<CErrorDlg>();
             box->m_strMessage = "基本データの書込みに失敗しました。";
             box->m_strDetail = "通信エラー";
             return box;
         }},
    };
    return screens;
}

}  // namespace gallery
