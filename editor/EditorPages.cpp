/*
 * Builds page objects for the editor by page number. A table maps each page number to a factory
 * function that makes a new object of that page's class, and MakeEditorPage looks the number up in
 * it. The table is built on first use and never changes after that. A number with no entry gives
 * nullptr.
 */
#include "editor/EditorPages.h"

#include <map>

#include "editor/CAccessCtrlPage.h"
#include "editor/CCardRegPage.h"
#include "editor/CDeviceConfigPage.h"
#include "editor/CDisarmPinPage.h"
#include "editor/CEntryExitPage.h"
#include "editor/CGroupPage.h"
#include "editor/CGuardDestPage.h"
#include "editor/CInputExpPage.h"
#include "editor/CLanPage.h"
#include "editor/CLinePage.h"
#include "editor/CMailListPage.h"
#include "editor/COutputExpPage.h"
#include "editor/CReportDestPage.h"
#include "editor/CSchedulePage.h"
#include "editor/CSharedAreaPage.h"
#include "editor/CSignalCodePage.h"
#include "editor/CSpecialDayPage.h"
#include "editor/CTermContactPage.h"
#include "editor/CUnlockPinSelectPage.h"

namespace {

using Factory = std::unique_ptr<CEditorPage> (*)();

// One instantiation per page class, so each map value can be a plain function pointer. It
// default-constructs the page and converts the unique_ptr to CEditorPage.
template <class Page>
std::unique_ptr<CEditorPage> Make() {
    return std::make_unique<Page>();
}

// Because the table is a function-local static, it is built on the first call, whatever order the
// program's static objects start in. Each key must appear once: std::map keeps the first of any
// duplicate.
const std::map<int, Factory>& Factories() {
    // One line per page.
    // clang-format off
    static const std::map<int, Factory> factories{
        {page::CardReg, &Make<CCardRegPage>},
        {page::DeviceConfig, &Make<CDeviceConfigPage>},
        {page::GuardDest, &Make<CGuardDestPage>},
        {page::SharedArea, &Make<CSharedAreaPage>},
        {page::InputExp, &Make<CInputExpPage>},
        {page::OutputExp, &Make<COutputExpPage>},
        {page::AccessCtrl, &Make<CAccessCtrlPage>},
        {page::Line, &Make<CLinePage>},
        {page::ReportDest, &Make<CReportDestPage>},
        {page::MailList, &Make<CMailListPage>},
        {page::DisarmPin, &Make<CDisarmPinPage>},
        {page::Group, &Make<CGroupPage>},
        {page::SignalCode, &Make<CSignalCodePage>},
        {page::Schedule, &Make<CSchedulePage>},
        {page::SpecialDay, &Make<CSpecialDayPage>},
        {page::Lan, &Make<CLanPage>},
        {page::EntryExit, &Make<CEntryExitPage>},
        {page::TermContact, &Make<CTermContactPage>},
        {page::UnlockPinSelect, &Make<CUnlockPinSelectPage>},
    };
    // clang-format on
    return factories;
}

}  // namespace

std::unique_ptr<CEditorPage> MakeEditorPage(int pageNumber) {
    const auto found = Factories().find(pageNumber);
    // Each call makes a fresh object, and the caller owns it. For example,
    // MakeEditorPage(page::Lan) (20) gives a new CLanPage, while 15 finds no entry and gives
    // nullptr.
    return found == Factories().end() ? nullptr : found->second();
}
