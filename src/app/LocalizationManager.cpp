/*
 * Turns XML language documents into in-memory key and value lists, looks texts up in them for the
 * current language id, and pushes the results into on-screen labels. ReadLanguageFiles returns
 * document contents, not paths, which is the form the constructor parses. A language change sets
 * the id first and then refills the labels, as GetText reads the id on every lookup.
 */
#include "app/LocalizationManager.h"

#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>

namespace pellino::app {

LocalizationManager::LocalizationManager(const std::vector<std::string>& languageFiles, int currentLanguageID)
    : currentLanguageID_(currentLanguageID) {
    for (const auto& text : languageFiles) {
        pugi::xml_document doc;
        auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        pugi::xml_node root = doc.child("Language");
        if (!parsed || !root) {
            spdlog::warn("LocalizationManager::skipped a language document: {}", parsed ? "no Language root" : parsed.description());
            continue;
        }
        Language lang;
        lang.languageString = root.attribute("LANG").as_string();
        // A document without an ID gets -1, so it does not match the default language 0.
        lang.languageID = root.attribute("ID").as_int(-1);
        for (pugi::xml_node entry : root.children()) {
            // Loose text directly under the root is a node too, but holds no key, so just elements
            // become entries.
            if (entry.type() != pugi::node_element) continue;
            lang.textKeyValueList.push_back({entry.attribute("key").as_string(), entry.text().as_string()});
        }
        languages_.push_back(std::move(lang));
    }
}

std::vector<std::string> LocalizationManager::ReadLanguageFiles(const std::string& textAssetDir) {
    std::vector<std::string> docs;
    for (const char* name : {"lang_en.xml", "lang_hi.xml"}) {
        std::ifstream in(textAssetDir + "/" + name, std::ios::binary);
        if (!in) {
            spdlog::warn("LocalizationManager::missing language document {}/{}", textAssetDir, name);
            continue;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        docs.push_back(ss.str());
    }
    return docs;
}

std::string LocalizationManager::GetText(std::string_view key) const {
    for (const auto& lang : languages_) {
        if (lang.languageID != currentLanguageID_) continue;
        for (const auto& kv : lang.textKeyValueList)
            if (kv.key == key) return kv.value;
        // The first language with the id decides: a later document with the same id is not
        // searched, even for a key missing here.
        break;
    }
    return std::string(Undefined);
}

void LocalizationManager::ChangeLanguage(int changedLanguageId, ILocalizedRoot& root) {
    currentLanguageID_ = changedLanguageId;
    InitializeLanguage(root);
}

void LocalizationManager::InitializeLanguage(ILocalizedRoot& root) {
    for (ILocalizedLabel* label : root.LocalizedLabels())
        if (label) label->SetText(GetText(label->Key()));
}

}  // namespace pellino::app
