#pragma once
// LedgerDialogController: the desktop's view of the ledger page. The phone shows the page in a
// browser that carries the user's session; here the page is fetched as data with the client's
// own web session (its cookie) and its rows are listed: when, which balance, the amount, the
// balance after it and what it was for. A refused or failed fetch shows why.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Node.h"

namespace pellino::engine {
class Button;
class ScrollList;
class Text;
}  // namespace pellino::engine

namespace pellino::account {

struct LedgerRow {
    std::string At, Balance, What, Reference;
    double Amount = 0, After = 0;
};

struct LedgerPage {
    std::string Name;
    double Coins = 0, FunCoins = 0;
    std::vector<LedgerRow> Rows;
};

class LedgerDialogController : public engine::Node {
public:
    // A GET with the given headers on the client's web session; calls back once with the body,
    // or with the error text.
    using Getter = std::function<void(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers,
                                      std::function<void(std::optional<std::string> error, int status, std::string body)>)>;
    // Installed by the composition root from the online services; without it the ledger says so.
    static inline Getter HttpGet;

    explicit LedgerDialogController(std::string name = "LedgerDialog");
    std::string_view TypeName() const override { return "LedgerDialogController"; }

    void InitDialog(const std::string& url, const std::string& title);
    void HideDialog();

    // The page from the server's reply ({Status, Message, Data}); nothing, with the reason, for a
    // refusal or a reply that is not the ledger.
    static std::optional<LedgerPage> ParseReply(std::string_view body, std::string& reason);
    const std::optional<LedgerPage>& Page() const { return page_; }
    const std::string& StatusText() const;
    bool Loading() const { return loading_; }
    engine::ScrollList& List() const { return *ContentLedger; }

    void OnLayoutLoaded(const nlohmann::json& props);

protected:
    void OnDisable() override;
    std::unique_ptr<Node> CloneSelf() const override;

private:
    void Show(std::optional<LedgerPage> page, const std::string& status);
    void BindRow(engine::Node& row, int index);

    engine::Button* BtnOff = nullptr;
    engine::Button* BtnClose = nullptr;
    engine::Text* TxtTitle = nullptr;
    engine::Text* TxtBalances = nullptr;
    engine::Text* TxtStatus = nullptr;
    engine::ScrollList* ContentLedger = nullptr;
    engine::Node* ItemLedger = nullptr;

    std::optional<LedgerPage> page_;
    bool loading_ = false;
    std::uint64_t backKey_ = 0;  // the back key closes this dialog while shown
    std::uint64_t request_ = 0;  // answers to an older request are dropped
};

}  // namespace pellino::account
