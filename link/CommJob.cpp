/*
 * Maps communication result codes and operation numbers to the Japanese texts the screens show.
 */
#include "link/CommJob.h"

const char* CommResultText(int result) {
    switch (result) {
        case kCommTransmissionError:
            return "伝送異常";
        case kCommSuccess:
            // Success and any code not listed both give an empty text.
            return "";
        case kCommInfoReceived:
            return "ＩＮＦＯコマンド受信";
        case kCommUserCancel:
            return "ユーザキャンセル";
        case kCommAuthError:
            return "認証エラー";
        case kCommFtpConnectError:
            return "インターネット接続エラー";
        case kCommFtpGetError:
            return "ファイル取得エラー";
        case kCommFtpPutError:
            return "ファイル書込みエラー";
        case kCommModemError:
            return "モデムエラー";
        case kCommLineError:
            return "回線接続エラー";
        case kCommBadDialNumber:
            return "電話番号エラー";
        default:
            return "";
    }
}

const char* CommOperationText(int operation) {
    static constexpr const char* kTexts[] = {"登録データ読込", "登録データ書込", "強制開始",       "強制解除",
                                             "制御出力",       "センサ閉塞開始", "センサ閉塞解除", "履歴読込",
                                             "時刻設定",       "エラーログ読込"};
    // Operations run from 1 to 10 and index the table at operation − 1, so 6 gives センサ閉塞開始; any
    // other number gives an empty text.
    if (operation < 1 || operation > 10) {
        return "";
    }
    return kTexts[operation - 1];
}
