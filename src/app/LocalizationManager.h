#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/Enums.h"
#include "app/SingleInstance.h"

namespace pellino::app {

// A text label that shows a language text by key (the screen side implements it).
class ILocalizedLabel {
public:
    virtual ~ILocalizedLabel() = default;
    virtual const std::string& Key() const = 0;
    virtual void SetText(const std::string& text) = 0;
};

// A screen root: the localized labels under it, shown or hidden.
class ILocalizedRoot {
public:
    virtual ~ILocalizedRoot() = default;
    virtual std::vector<ILocalizedLabel*> LocalizedLabels() = 0;
};

// The English and Hindi texts of screen labels. Each language is one XML document:
//   <Language ID="1" LANG="Hindi"><Text key="KEY_LOGIN">...</Text>...</Language>
// (any child element name; its key attribute is the key, its text the value).
class LocalizationManager : public SingleInstance<LocalizationManager> {
public:
    struct TextKeyValue {
        std::string key;
        std::string value;
    };
    struct Language {
        std::string languageString;
        int languageID = 0;
        std::vector<TextKeyValue> textKeyValueList;
    };

    static constexpr std::string_view Undefined = "Undefined";

    // Parses the documents in order; a document that is not a language document is skipped
    // (and logged).
    LocalizationManager(const std::vector<std::string>& languageFiles, int currentLanguageID = 0);
    // The language documents of the text asset folder (lang_en.xml, lang_hi.xml).
    static std::vector<std::string> ReadLanguageFiles(const std::string& textAssetDir);

    // The value of the first entry with exactly this key in the current language; "Undefined"
    // when there is no such language or entry.
    std::string GetText(std::string_view key) const;
    // Sets the language and makes every label under the root read its text again.
    void ChangeLanguage(int changedLanguageId, ILocalizedRoot& root);
    void InitializeLanguage(ILocalizedRoot& root);

    int CurrentLanguageID() const { return currentLanguageID_; }
    const std::vector<Language>& Languages() const { return languages_; }

private:
    int currentLanguageID_;
    std::vector<Language> languages_;
};

}  // namespace pellino::app
