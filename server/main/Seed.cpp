/*
 * Turns the loaded configuration into store records at start. PublicUrl in config.Settings must be
 * final by then, as two contact addresses are built from it.
 */
#include "main/Seed.h"

namespace pellino::server {

void SeedStore(Store& store, const ServerConfig& config) {
    auto contact = config.Contact;
    contact["BaseUrl"] = config.Settings.PublicUrl;
    contact["GameRuleUrl"] = config.Settings.PublicUrl + "rules/";
    // Keep the record's member order.
    nlohmann::ordered_json ordered;
    // A key missing from the contact is written as null, so the record has all fourteen members.
    for (const char* key : {"Email", "Facebook", "Twitter", "Instagram", "SupportContact", "TermsUrl", "PrivacyPolicyUrl", "BaseUrl",
                            "GameRuleUrl", "IsAddCoinVisible", "Website", "ShareLink", "BrandName", "WithdrawalCharges"})
        ordered[key] = contact.contains(key) ? contact[key] : nlohmann::ordered_json(nullptr);
    store.SetSetting("contact", ordered.dump());
    for (const auto& [pool, amounts] : config.Bets) store.ReplaceBets(pool, amounts);
    store.ReplaceGifts(config.Gifts);
    store.ReplacePlans(config.Plans);
    store.ReplaceNotice(config.CurrentNotice);
    store.ReplacePrizes(config.Prizes);
    store.ClearAllCurrentGames();
}

}  // namespace pellino::server
