#include "CartUpload.h"

#include <ActivityLog.h>
#include <ApplicationKeyCheck.h>
#include <HttpExchange.h>
#include <ScanJournalReader.h>
#include <ScannerLink.h>
#include <ScannerNotices.h>
#include <ShopFailure.h>
#include <ShopSteps.h>
#include <ShopText.h>
#include <ShopTransfers.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>

#include <QCheckBox>
#include <QListWidget>
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CartAnswer.h"
#include "CartBody.h"
#include "CartContents.h"
#include "CartJudgement.h"
#include "CartSummary.h"
#include "LineItems.h"
#include "ListedOrders.h"
#include "OrderNotices.h"
#include "TakenArticles.h"
#include "UploadMemory.h"
#include "UploadNotices.h"

namespace {

// Why the outcome of the line items is not known from the shop's answer.
enum class Unknown { AnswerMissing, AnswerUnreadable, ProblemUntied };

// How an upload ends once the line items went out, or were about to.
enum class Ending {
  // The shop answered and took them, all or in part as its cart says.
  Taken,
  // The answer went missing, and the cart shows each article risen by what was sent.
  TakenAfterAll,
  // The answer went missing or said nothing certain, and the cart shows nothing taken.
  NothingTaken,
  // Nothing reached the shop, or it refused the request.
  Refused,
  // The user cancelled before anything left.
  Cancelled,
  // Neither the answer nor the cart tells: the scans stay unsure.
  Unsettled,
};

// What the steps of one upload share, from the click to the end.
struct Upload {
  const ShopForm& form;
  const QListWidget& barcodeList;
  const QCheckBox& sumUp;
  ScannerLink& scanner;
  UserPrompts& prompts;
  Desktop& desktop;
  BackgroundWork& work;

  // The list and what the scan journal knows of it.
  ListedScans listed{};
  std::vector<std::u16string> rows{};
  std::vector<bool> alreadySent{};

  // The shop, once logged in. The library is declared first and so released
  // last: the handle is cleaned up before it.
  std::optional<TransferLibrary> library{};
  std::optional<TransferHandle> handle{};
  std::optional<ActivityLog> log{};
  std::optional<ShopTransfers> transfers{};
  std::optional<ShopContext> context{};

  // The line items and what the cart held before they left.
  std::optional<CartContents> cartBefore{};
  std::vector<std::size_t> toSend{};
  std::vector<LineItem> items{};
  std::size_t unrecognised = 0;
  std::vector<RecordedArticle> recorded{};
  QByteArray address{};

  // What came back.
  ExchangeOutcome outcome{};
  CartVerdict verdict{};
  std::optional<ShopFailure> failure{};
  // The cart the success box sums up.
  std::optional<CartContents> cart{};

  // How it stands.
  // The rows are the scans the scanner link last read, so the journal can
  // record what becomes of them.
  bool remembered = false;
  // "Erneut senden": rows sent on an earlier day go out again.
  bool sendAgain = false;
  // The user's cancel stops the whole upload; nothing goes out after it.
  bool cancelled = false;
  bool journaled = false;
  Unknown unknown = Unknown::AnswerMissing;

  ShopSecrets Secrets() const { return context ? context->Secrets() : ShopSecrets{}; }
  QString ShopAddress() const { return form.shopAddress->text(); }
};

Prompt Confirmation(const ScanOrders& orders) {
  QString text = QStringLiteral("Daten an den Webshop übertragen und Scans löschen?");
  if (const std::size_t sent = orders.OrderedCount(); sent > 0) {
    text += QStringLiteral("\r\n\r\n") + AlreadySentSentence(sent, OrderedDates(orders));
  }
  return Prompt{.icon = PromptIcon::Question,
                .buttons = PromptButtons::YesNoCancel,
                .caption = QStringLiteral("Scans an den Webshop-Warenkorb übergeben?"),
                .text = text,
                .topmost = true};
}

// Every row as shown, the header in row 0 included.
std::vector<std::u16string> ListedRows(const QListWidget& barcodeList) {
  std::vector<std::u16string> rows;
  rows.reserve(static_cast<std::size_t>(barcodeList.count()));
  for (int i = 0; i < barcodeList.count(); ++i) {
    rows.push_back(barcodeList.item(i)->text().toStdU16String());
  }
  return rows;
}

std::vector<std::string> ArticleNumbers(std::span<const LineItem> items) {
  std::vector<std::string> articles;
  articles.reserve(items.size());
  for (const LineItem& item : items) {
    articles.push_back(Utf8FromUtf16(item.sku));
  }
  return articles;
}

// Per article of the line items: what the cart held before and what they add.
std::vector<RecordedArticle> RecordedBeforeSending(std::span<const LineItem> items,
                                                   const CartContents& cart) {
  std::map<std::string, long long> sending;
  std::vector<std::string> order;
  for (const LineItem& item : items) {
    const std::string article = Utf8FromUtf16(item.sku);
    if (!sending.contains(article)) {
      order.push_back(article);
    }
    sending[article] += item.quantity;
  }
  std::vector<RecordedArticle> recorded;
  for (const std::string& article : order) {
    recorded.push_back(RecordedArticle{article, cart.QuantityOf(article), sending[article]});
  }
  return recorded;
}

std::vector<QString> ArticleFacts(const std::vector<RecordedArticle>& recorded) {
  std::vector<QString> facts;
  for (const RecordedArticle& article : recorded) {
    facts.push_back(QString::fromStdString(ArticleFact(article)));
  }
  return facts;
}

const QString kSentLead = QStringLiteral("Ihre Scans wurden erfolgreich an den Webshop übergeben!\r\n\r\n");

// A gateway answers this when it gave up waiting for the shop, which may go
// on adding the articles: the shop's own answer is missing.
bool GatewayGaveUp(long status) { return status == 502 || status == 504; }

// The shop's answer to a request that needs a login it no longer honours.
bool LoginExpired(long status) { return status == 401 || status == 403; }

bool LogIn(Upload& run) {
  if (run.context) {
    return true;
  }
  run.library.emplace();
  if (!*run.library) {
    run.prompts.Ask(FailureNotice(LoginWording::CartUpload, MissingTransferLibrary(*run.library)));
    return false;
  }
  run.handle.emplace(*run.library);
  if (!*run.handle) {
    return false;
  }
  run.log.emplace(run.form.activityLog);
  run.transfers.emplace(run.work);
  run.context =
      StoreLogin(*run.handle, *run.log, LoginWording::CartUpload, run.form, run.prompts, *run.transfers);
  return run.context.has_value();
}

// A request on the login's terms: its token, its trusted roots and its proxy.
HttpExchange LoggedInExchange(const Upload& run, RequestKind kind, const QByteArray& address) {
  HttpExchange exchange = ShopExchange(run.form, kind, address, ContextTokenLine(run.context->token));
  exchange.caBundleContent = run.context->caBundle;
  exchange.proxy = run.context->proxy;
  return exchange;
}

// One GET of the cart with the login's token, on the login's connection. A
// token the shop no longer honours gets one more login. Nullopt when the
// cart could not be read; a read never stops the upload.
std::optional<CartContents> ReadCart(Upload& run) {
  const QByteArray address = RequestAddress(run.form, storeapi::kCartPath);
  for (int attempt = 0;; ++attempt) {
    HttpExchange exchange = LoggedInExchange(run, RequestKind::Get, address);
    const ExchangeOutcome outcome =
        run.transfers->Perform(exchange, *run.handle, QString::fromUtf8(shop_steps::kReadingCart));
    if (outcome.cancelled) {
      run.log->Append(CancelledLine());
      run.cancelled = true;
      return std::nullopt;
    }
    if (outcome.TransportFailed()) {
      run.log->Append(QStringLiteral("\r\nStep 4: reading the cart [error]") +
                      TransportFailureNote(outcome, run.Secrets()));
      return std::nullopt;
    }
    if (outcome.status != 200) {
      run.log->Append(QStringLiteral("\r\nStep 4: reading the cart [error - http ") +
                      QString::number(outcome.status) + QStringLiteral("]"));
      if (attempt > 0 || !LoginExpired(outcome.status)) {
        return std::nullopt;
      }
      std::optional<ShopContext> again =
          StoreLogin(*run.handle, *run.log, LoginWording::CartUpload, run.form, run.prompts, *run.transfers,
                     LoginLogging::ContinuesTheLog);
      if (!again) {
        return std::nullopt;
      }
      run.context = std::move(again);
      continue;
    }
    std::optional<CartContents> cart = ReadCartContents(outcome.response);
    run.log->Append(cart ? QStringLiteral("\r\nStep 4: reading the cart [successful - %1 lines]")
                               .arg(static_cast<qsizetype>(cart->lines.size()))
                         : QStringLiteral("\r\nStep 4: reading the cart [answer not readable]"));
    return cart;
  }
}

// A transfer of the listed scans that never got a settled answer: the cart
// decides when the block before it recorded what the cart held, else the
// user. False when the upload is to stop.
bool SettlePreviousTransfer(Upload& run) {
  const std::optional<UnsureTransfer>& unsure = run.listed.orders.unsure;
  if (!unsure) {
    return true;
  }
  // Another shop's cart says nothing of this transfer.
  const std::vector<RecordedArticle> recorded =
      unsure->shopAddress == run.ShopAddress() ? RecordedArticles(*unsure) : std::vector<RecordedArticle>{};
  std::optional<CartContents> cart;
  if (!recorded.empty()) {
    if (!LogIn(run)) {
      return false;
    }
    cart = ReadCart(run);
  }
  switch (JudgeCart(recorded, cart)) {
    case CartJudgement::Taken:
      run.log->Append(
          QStringLiteral("\r\nThe cart holds the articles of the last transfer: recorded as ordered"));
      run.scanner.RecordOrdered(unsure->scans, unsure->shopAddress);
      return true;
    case CartJudgement::NothingTaken:
      run.log->Append(
          QStringLiteral("\r\nThe cart holds none of the articles of the last transfer: sent again"));
      run.scanner.RecordUntaken(unsure->scans, unsure->shopAddress);
      return true;
    case CartJudgement::Unclear:
      break;
  }
  return AskAboutUnsureTransfer(run.form, *unsure, SentAndHeld(recorded, cart), run.scanner, run.prompts,
                                run.desktop);
}

// What the list holds and what of it is left to send; the confirmation, or
// the offer to erase what the shop took before. False when nothing is to go
// out.
bool Confirm(Upload& run) {
  run.listed = RememberedScans(run.scanner, run.barcodeList);
  if (!CheckApplicationKey(run.form, run.prompts) || !SettlePreviousTransfer(run)) {
    return false;
  }
  run.listed = RememberedScans(run.scanner, run.barcodeList);
  run.rows = ListedRows(run.barcodeList);
  run.remembered = run.listed.barcodes.size() + 1 == run.rows.size();
  run.alreadySent = AlreadySentRows(run.listed.orders, run.rows.size());
  if (ScansToSend(run.rows, run.alreadySent).empty() && run.listed.orders.OrderedCount() > 0) {
    run.sendAgain = OfferToEraseSentScans(run.listed, run.barcodeList, run.scanner, run.prompts);
    if (!run.sendAgain) {
      return false;
    }
    run.alreadySent.assign(run.rows.size(), false);
  }
  run.toSend = ScansToSend(run.rows, run.alreadySent);
  return run.sendAgain || run.prompts.Ask(Confirmation(run.listed.orders)) == PromptAnswer::Yes;
}

// The line items go out once the scan journal holds them as unsure, with
// what the cart held before: whatever ends the program from then on, the
// next start knows they may be in the cart. False when they did not go out.
bool Send(Upload& run) {
  if (run.cancelled) {
    return false;
  }
  run.address = RequestAddress(run.form, storeapi::kLineItemPath);
  const CollectedScans collected = CollectLineItems(run.rows, run.alreadySent);
  const auto sentBefore =
      static_cast<std::size_t>(std::count(run.alreadySent.begin(), run.alreadySent.end(), true));
  run.unrecognised = run.rows.empty() ? 0 : run.rows.size() - 1 - sentBefore - collected.items.size();
  run.log->Append(QString::fromStdU16String(collected.log));
  run.items = run.sumUp.isChecked() ? SumUpLineItems(collected.items) : collected.items;
  const std::string body = CartBody(run.items);
  run.log->Append(QStringLiteral("\r\nStep 5: building payload..."));
  run.log->Append(QStringLiteral("\r\n") + DisplayText(body));

  if (run.cartBefore) {
    run.recorded = RecordedBeforeSending(run.items, *run.cartBefore);
  }
  run.journaled = run.remembered && !run.toSend.empty();
  if (run.journaled) {
    if (const int error =
            run.scanner.RecordSending(run.toSend, run.ShopAddress(), ArticleFacts(run.recorded));
        error != 0) {
      run.log->Append(NotJournaledLine(SystemErrorText(error)));
      run.prompts.Ask(NotJournaledNotice(run.scanner.JournalPath(), SystemErrorText(error)));
      return false;
    }
  }
  run.log->Append(QStringLiteral("\r\nStep 5: upload scans to webshop..."));

  HttpExchange exchange = LoggedInExchange(run, RequestKind::JsonPost, run.address);
  exchange.body = body;
  // The shop may have added the items already when a connection drops.
  exchange.freshConnection = true;
  exchange.irrevocable = true;
  run.outcome = run.transfers->Perform(exchange, *run.handle,
                                       shop_steps::SendingArticles(static_cast<qsizetype>(run.items.size())));
  return true;
}

// What the shop's answer says; nullopt when it says nothing certain.
std::optional<Ending> JudgeAnswer(Upload& run) {
  const ExchangeOutcome& outcome = run.outcome;
  ActivityLog& log = *run.log;
  if (outcome.cancelled) {
    log.Append(CancelledLine());
    return Ending::Cancelled;
  }
  if (outcome.TransportFailed()) {
    log.Append(QStringLiteral("\r\nStep 5: checking response from webshop[error]") +
               TransportFailureNote(outcome, run.Secrets()));
    if (outcome.bodySent) {
      log.Append(AnswerMissingLine());
      run.unknown = Unknown::AnswerMissing;
      return std::nullopt;
    }
    run.failure = TransportFailure(outcome, run.address);
    return Ending::Refused;
  }
  const ShopSecrets secrets = run.Secrets();
  if (outcome.status != 200) {
    log.Append(QStringLiteral("\r\nStep 5: checking response [error - http ") +
               QString::number(outcome.status) + QStringLiteral("]"));
    log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
    if (outcome.bodySent && GatewayGaveUp(outcome.status)) {
      log.Append(AnswerMissingLine());
      run.unknown = Unknown::AnswerMissing;
      return std::nullopt;
    }
    run.failure = StatusFailure(outcome, secrets);
    return Ending::Refused;
  }
  log.Append(QStringLiteral("\r\nStep 6: response from server obtained"));
  log.Append(QStringLiteral("\r\n[") + ShopText(outcome.response, secrets) + QStringLiteral("]"));
  run.verdict = ExamineCartAnswer(outcome.response, ArticleNumbers(run.items));
  log.Append(run.verdict.Incomplete() ? QStringLiteral("\r\nStep 7: add to cart [incomplete]")
                                      : QStringLiteral("\r\nStep 7: add to cart [successful]"));
  for (const CartMessage& message : run.verdict.messages) {
    log.Append(CartMessageLine(message, secrets));
  }
  run.cart = ReadCartContents(outcome.response);
  if (run.cart) {
    log.Append(CartTableLines(*run.cart, secrets));
  }
  // An answer that cannot be read, or a problem that names no article, says
  // nothing certain of which articles the shop took.
  if (run.verdict.unreadable) {
    log.Append(UnreadableCartLine());
    run.unknown = Unknown::AnswerUnreadable;
    return std::nullopt;
  }
  if (run.verdict.HasUntiedProblem()) {
    log.Append(UntiedProblemLine());
    run.unknown = Unknown::ProblemUntied;
    return std::nullopt;
  }
  return Ending::Taken;
}

// The cart, read once more, settles an outcome the answer left open; the
// block written before sending stays when it cannot.
Ending SettleUnknownOutcome(Upload& run) {
  if (!run.journaled) {
    return Ending::Unsettled;
  }
  const std::optional<CartContents> now = ReadCart(run);
  switch (JudgeCart(run.recorded, now)) {
    case CartJudgement::Taken:
      run.log->Append(QStringLiteral("\r\nThe cart holds every article as sent: taken"));
      run.log->Append(CartTableLines(*now, run.Secrets()));
      run.cart = now;
      return Ending::TakenAfterAll;
    case CartJudgement::NothingTaken:
      run.log->Append(QStringLiteral("\r\nThe cart holds none of the articles sent: nothing taken"));
      return Ending::NothingTaken;
    case CartJudgement::Unclear:
      break;
  }
  run.log->Append(QStringLiteral("\r\nThe cart does not tell what the shop took: the scans stay unsure"));
  return Ending::Unsettled;
}

// Barcodes scanned after the list was filled were not sent, and a scanner
// erased and refilled on the device may hold as many as were listed: only a
// scanner that holds exactly the listed barcodes, sent now or before, and is
// the one they were read from is erased, and only once they are in the scan
// journal. The erase comes before the success box, so that nothing scanned
// while the box is open can be erased unread. The list is refilled without
// the text file, which has the sent barcodes already.
void EraseSentBarcodes(Upload& run, const Prompt& success) {
  const ExpectedScans expected{run.listed.serial, ShownScanRows(run.barcodeList)};
  const ScanErasure erasure =
      run.scanner.EraseStoredBarcodes(SentReason(run.ShopAddress()), expected, kSentLead);
  switch (erasure.result) {
    case ScanErasure::Result::Erased:
      run.prompts.Ask(success);
      if (erasure.clearResult != 0) {
        run.scanner.ShowScannerStatus(erasure.clearResult);
      }
      run.scanner.ListBarcodes(ListingMode::Refresh);
      break;
    case ScanErasure::Result::OtherScanner:
      run.prompts.Ask(OtherScannerNotice(kSentLead, expected.serial, erasure.stored.serial));
      break;
    case ScanErasure::Result::OtherBarcodes:
      run.prompts.Ask(OtherBarcodesNotice());
      run.scanner.ShowStoredBarcodes(erasure.stored);
      break;
    case ScanErasure::Result::NotRead:
    case ScanErasure::Result::NotJournaled:
    case ScanErasure::Result::StillScanning:
      break;
  }
}

// What the shop took is remembered before anything else can go wrong, then
// the checkout page, the boxes and the erase.
void Finish(Upload& run, Ending ending) {
  const ShopSecrets secrets = run.Secrets();
  const QString summary = run.cart ? CartSummaryLine(*run.cart) : QString();
  switch (ending) {
    case Ending::Taken:
      if (run.remembered) {
        run.scanner.RecordOrdered(TakenScans(run.rows, run.toSend, RejectedArticles(run.verdict)),
                                  run.ShopAddress());
      }
      run.desktop.OpenUrl(CheckoutPage(run.form));
      if (run.verdict.Incomplete()) {
        // The articles the shop took are in the cart; the others stay on the scanner.
        run.prompts.Ask(IncompleteNotice(run.verdict.messages, secrets));
        return;
      }
      EraseSentBarcodes(run, SuccessNotice(summary, false, run.unrecognised));
      return;
    case Ending::TakenAfterAll:
      if (run.remembered) {
        run.scanner.RecordOrdered(run.toSend, run.ShopAddress());
      }
      run.desktop.OpenUrl(CheckoutPage(run.form));
      EraseSentBarcodes(run, SuccessNotice(summary, run.unknown == Unknown::AnswerMissing, run.unrecognised));
      return;
    case Ending::NothingTaken:
      run.scanner.RecordUntaken(run.toSend, run.ShopAddress());
      run.prompts.Ask(NothingTakenNotice());
      return;
    case Ending::Refused:
      if (run.journaled) {
        run.scanner.RecordUntaken(run.toSend, run.ShopAddress());
      }
      run.prompts.Ask(FailureNotice(LoginWording::CartUpload, *run.failure));
      return;
    case Ending::Cancelled:
      if (run.journaled) {
        run.scanner.RecordUntaken(run.toSend, run.ShopAddress());
      }
      return;
    case Ending::Unsettled:
      break;
  }
  switch (run.unknown) {
    case Unknown::AnswerMissing:
      run.prompts.Ask(AnswerMissingNotice());
      break;
    case Unknown::AnswerUnreadable:
      run.desktop.OpenUrl(CheckoutPage(run.form));
      run.prompts.Ask(UnreadableCartNotice(run.verdict.messages, secrets));
      break;
    case Unknown::ProblemUntied:
      run.desktop.OpenUrl(CheckoutPage(run.form));
      run.prompts.Ask(UntiedProblemNotice(run.verdict.messages, secrets));
      break;
  }
}

}  // namespace

Prompt OtherBarcodesNotice() {
  return Prompt{
      .icon = PromptIcon::Warning,
      .buttons = PromptButtons::Ok,
      .caption = QStringLiteral("Scanner nicht gelöscht"),
      .text = kSentLead + QStringLiteral("Der Scanner wurde nicht gelöscht, weil er jetzt andere Barcodes "
                                         "enthält als die übertragenen.\r\n\r\n"
                                         "Die Barcode-Liste zeigt, was der Scanner jetzt enthält; die "
                                         "übertragenen Scans sind grau dargestellt und werden nicht "
                                         "erneut gesendet."),
      .topmost = true};
}

void UploadCart(const ShopForm& form, const QListWidget& barcodeList, const QCheckBox& sumUp,
                ScannerLink& scanner, UserPrompts& prompts, Desktop& desktop, BackgroundWork& work) {
  Upload run{form, barcodeList, sumUp, scanner, prompts, desktop, work};
  if (!Confirm(run) || !LogIn(run)) {
    return;
  }
  run.cartBefore = ReadCart(run);
  if (!Send(run)) {
    return;
  }
  std::optional<Ending> ending = JudgeAnswer(run);
  if (!ending) {
    ending = SettleUnknownOutcome(run);
  }
  Finish(run, *ending);
}
