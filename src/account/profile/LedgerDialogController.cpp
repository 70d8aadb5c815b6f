/*
 * Fetches a ledger reply over HTTP, parses it and lists its rows in a dialog. InitDialog, which
 * needs the widgets bound by OnLayoutLoaded, sends the request through the HttpGet hook; the
 * answer passes through ParseReply to Show, which stores the page and resets the list, and BindRow
 * fills the rows from page_. request_ ties an answer to its request: a new fetch or a close raises
 * it, and answers with an older number are dropped.
 */
#include "account/profile/LedgerDialogController.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/profile/DialogBackKey.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ScrollList.h"
#include "engine/widgets/Text.h"

namespace pellino::account {

using namespace engine;

namespace {
std::string Number(double v) { return fmt::format("{:.2f}", v); }
// The sign is written for gains too: 12.5 gives "+12.50" and 0 gives "+0.00".
std::string Signed(double v) { return fmt::format("{:+.2f}", v); }
}  // namespace

LedgerDialogController::LedgerDialogController(std::string name) : Node(std::move(name)) {}

void LedgerDialogController::OnLayoutLoaded(const nlohmann::json&) {
    BtnOff = &Bind<Button>(*this, "BtnOff");
    BtnClose = &Bind<Button>(*this, "Panel/BtnClose");
    TxtTitle = &Bind<Text>(*this, "Panel/TitleBar/TxtTitle");
    TxtBalances = &Bind<Text>(*this, "TxtBalances");
    TxtStatus = &Bind<Text>(*this, "TxtStatus");
    ContentLedger = &Bind<ScrollList>(*this, "ContentLedger");
    ItemLedger = &Bind<Node>(*this, "ItemLedger");
    ContentLedger->SetRowTemplate(ItemLedger);
}

std::unique_ptr<Node> LedgerDialogController::CloneSelf() const {
    auto copy = std::make_unique<LedgerDialogController>(Name());
    CopyNodeStateTo(*copy);
    return copy;
}

const std::string& LedgerDialogController::StatusText() const { return TxtStatus->GetText(); }

std::optional<LedgerPage> LedgerDialogController::ParseReply(std::string_view body, std::string& reason) {
    // With exceptions switched off, malformed JSON comes back as a discarded value.
    auto j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        reason = "The ledger could not be read";
        return std::nullopt;
    }
    // A reply without Status counts as a refusal; the server's Message becomes the reason only
    // when it is a non-empty string.
    if (!j.value("Status", false)) {
        reason = j.contains("Message") && j["Message"].is_string() && !j["Message"].get<std::string>().empty()
                     ? j["Message"].get<std::string>()
                     : "The ledger is not available";
        return std::nullopt;
    }
    // The conditional yields a temporary, so d refers to a copy that lives until the function
    // ends.
    const auto& d = j.contains("Data") ? j["Data"] : nlohmann::json();
    if (!d.is_object() || !d.contains("Rows") || !d["Rows"].is_array()) {
        reason = "The ledger could not be read";
        return std::nullopt;
    }
    // A missing or wrongly typed field becomes an empty text or 0 instead of losing the row; only
    // entries that are not objects are skipped.
    auto text = [](const nlohmann::json& o, const char* k) {
        return o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string();
    };
    auto number = [](const nlohmann::json& o, const char* k) { return o.contains(k) && o[k].is_number() ? o[k].get<double>() : 0.0; };
    LedgerPage page;
    page.Name = text(d, "Name");
    page.Coins = number(d, "Coins");
    page.FunCoins = number(d, "FunCoins");
    for (const auto& r : d["Rows"]) {
        if (!r.is_object()) continue;
        page.Rows.push_back({text(r, "At"), text(r, "Balance"), text(r, "What"), text(r, "Reference"), number(r, "Amount"),
                             number(r, "After")});
    }
    return page;
}

void LedgerDialogController::InitDialog(const std::string& url, const std::string& title) {
    SetActive(true);
    SetAsLastSibling();
    TxtTitle->SetText(title);
    BtnOff->OnClick.RemoveAllListeners();
    BtnClose->OnClick.RemoveAllListeners();
    BtnOff->OnClick.AddListener([this] { HideDialog(); });
    BtnClose->OnClick.AddListener([this] { HideDialog(); });
    DialogBackKey::Remove(backKey_);
    backKey_ = DialogBackKey::Add(*this, *BtnClose);
    Show(std::nullopt, "Loading...");
    if (!HttpGet) {
        Show(std::nullopt, "Please check internet connection!");
        return;
    }
    // Set before the call, along with the request number, so that an answer delivered inside
    // HttpGet itself is matched and ends the loading state.
    loading_ = true;
    const std::uint64_t id = ++request_;
    auto self = GetHandleAs<LedgerDialogController>();
    HttpGet(url, {{"Accept", "application/json"}}, [self, id](std::optional<std::string> error, int status, std::string body) {
        // The handle covers a dialog that is gone, the number one that was closed or opened again.
        if (!self || id != self->request_) return;
        self->loading_ = false;
        std::string reason;
        auto page = ParseReply(body, reason);
        // A refusal's own message is kept even when error is set; an unreadable body with an error
        // turns into the connection text. The comparison relies on ParseReply using exactly this
        // string.
        if (!page && error && reason == "The ledger could not be read") {
            spdlog::warn("LedgerDialogController::{} (HTTP {})", *error, status);
            reason = "Please check internet connection!";
        }
        self->Show(std::move(page), reason);
    });
}

void LedgerDialogController::HideDialog() { SetActive(false); }

void LedgerDialogController::OnDisable() {
    ++request_;  // an answer after closing is not shown
    loading_ = false;
    DialogBackKey::Remove(backKey_);
    if (BtnOff) BtnOff->OnClick.RemoveAllListeners();
    if (BtnClose) BtnClose->OnClick.RemoveAllListeners();
}

void LedgerDialogController::Show(std::optional<LedgerPage> page, const std::string& status) {
    page_ = std::move(page);
    // A page without rows still shows its balances, with "No entries yet" as the status; the
    // status is hidden only when there are rows.
    const int rows = page_ ? static_cast<int>(page_->Rows.size()) : 0;
    TxtStatus->SetText(page_ && rows == 0 ? std::string("No entries yet") : status);
    TxtStatus->SetActive(!page_ || rows == 0);
    TxtBalances->SetText(page_ ? "Chips: " + Number(page_->Coins) + "   Fun chips: " + Number(page_->FunCoins) : std::string());
    ContentLedger->SetDataSource(rows, [this](Node& row, int index) { BindRow(row, index); });
    ContentLedger->ScrollToTop();
}

void LedgerDialogController::BindRow(Node& row, int index) {
    if (!page_ || index < 0 || index >= static_cast<int>(page_->Rows.size())) return;
    row.SetActive(true);
    const auto& r = page_->Rows[static_cast<std::size_t>(index)];
    // Texts that the row template lacks are passed over. Below, an empty What leaves the balance
    // name alone, and an Amount of 0 takes the colour of a gain.
    auto set = [&row](const char* name, const std::string& text) {
        if (auto* t = row.FindDeepAs<Text>(name)) t->SetText(text);
    };
    set("TxtWhen", r.At);
    set("TxtWhat", r.What.empty() ? r.Balance : r.What + "  \u00B7  " + r.Balance);
    set("TxtAmount", (r.Amount >= 0 ? "<color=#039543>" : "<color=#BC1419>") + Signed(r.Amount) + "</color>");
    set("TxtAfter", "Balance " + Number(r.After));
}

}  // namespace pellino::account
