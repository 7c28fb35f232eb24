// SPDX-License-Identifier: MIT
#include "tools/gallery/message_shots.h"

#include <QTableView>

#include "client/history_page.h"
#include "client/system_message_popup.h"
#include "platform/ui/gbk_text.h"
#include "protocol/gateway_session.h"

namespace yarro {
namespace {

// The page's place in the signed-in window: 750 x 600 less the menu bar.
constexpr QSize kPageSize{750, 575};

MessageRecord Message(SystemTime time, const char* title, const char* content, const char* link) {
  // Each text is converted from UTF-8 to GBK bytes, the form the record holds.
  return {time, ToGbk(QString::fromUtf8(title)), ToGbk(QString::fromUtf8(content)), ToGbk(QString::fromUtf8(link))};
}

// The two popup shots differ in whether the record's link is empty: this record has a link, and
// kTip below has none.
const MessageRecord kNotice = Message({2024, 3, 2, 5, 21, 30, 5, 0}, "停机维护通知",
                                      "今晚 23:00 至次日 1:00 网关停机维护，期间无法登录，请提前安排。", "http://portal.example/notice/58");
const MessageRecord kTip = Message({2024, 3, 2, 5, 9, 2, 41, 0}, "温馨提示", "本周新增会员活动，详情见网吧主页。", "");

GalleryShot PopupShot(const char* name, const MessageRecord& message) {
  SystemMessagePopup popup(message);
  return {QString::fromUtf8(name), popup.grab().toImage()};
}

GalleryShot HistoryPageShot() {
  GatewaySession session;
  // The session is never connected and the callback does nothing; the page's list is filled
  // through its model, not from a server.
  HistoryPage page(session, [] {});
  page.resize(kPageSize);
  page.Model().SetRecords({
      Message({2024, 2, 6, 28, 18, 45, 0, 0}, "版本更新", "网关客户端 1.4 版已发布。", "http://portal.example/download"),
      Message({2024, 3, 5, 1, 8, 0, 12, 0}, "账户提醒", "您的网吧账户将于 3 月 31 日到期，请及时续费。", ""),
      kTip,
      kNotice,
  });
  page.show();
  // Row 0 is selected after show, once the view has its rows. The grab at kPageSize comes before
  // hide.
  page.List()->selectRow(0);
  QImage image = page.grab().toImage();
  page.hide();
  return {QStringLiteral("history_page.png"), image};
}

}  // namespace

std::vector<GalleryShot> MessageShots() {
  return {PopupShot("popup_link.png", kNotice), PopupShot("popup_no_link.png", kTip), HistoryPageShot()};
}

}  // namespace yarro
