// The option globals: the document-related options the document windows, pickers and slip
// layouts read, copied from the settings store by DoGetSet after the login and after every
// save of the options window. Options() is their one owner; read them from there.
#pragma once

#include <QString>
#include <QtGlobal>

namespace qz::shell {

struct OptionGlobals {
    QString DefaultStoreRoom;            // Options/txtYF: this computer's default store room
    bool StoreRoomLocked = false;        // Options/cekNoEditYF: new documents keep the default room
    qint16 MinGridRows = 0;              // Options/GridRows: rows a document grid shows at least
    bool ShowDocumentStatus = false;     // Options/cekStatus: windows open on the current document
    bool AllowNonStockInPrices = false;  // Options/cekHeJia: documents other than stock-in set prices
    bool ForbidBelowCost = false;        // System/cekDiYuJinJia: no sale below the cost price
    float DefaultMarkup = 0;             // System/DefaulShuJia: 售价 over 进价 (0.1 = 10 %)
    float DefaultMarkup2 = 0;            // System/DefaulShuJia2: the same for 售价2
    float DefaultRetailMarkup = 0;       // System/DefaulLingShuJia: the same for 零售价
    bool PrintSetupAllowed = false;      // Options/PrintSetup: list printing may change its set-up
    QString ExpiryFormat;                // Options/cekPrintXiaoQi: "yyyy-MM-dd" or "yyyy-MM"
    bool AutoPrintSaveFlag = false;      // Options/AutoPrintSave: set by the main window's load
};

OptionGlobals& Options();

// Reads the options into Options(). Each step stands alone: a value that cannot be read the
// way its step needs skips that step (a two-way choice then takes its first value).
void DoGetSet();
void DoGetSet(OptionGlobals& into);

} // namespace qz::shell
