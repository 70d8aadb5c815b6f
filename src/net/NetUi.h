#pragma once

#include <functional>
#include <string>

namespace pellino::net {

// What the room layer and the call controller show: the blocking loader, the data loader,
// toasts, the information dialog, and scene changes. The default forwards to the dialog manager
// and the scene manager when they exist; tests record the calls.
class INetUi {
public:
    virtual ~INetUi() = default;
    virtual void ShowLoader(const std::string& text) = 0;
    virtual void HideLoader() = 0;
    virtual void ShowDataLoader() = 0;
    virtual void HideDataLoader() = 0;
    virtual void ShowToast(const std::string& text) = 0;
    virtual void ShowInfoDialog(const std::string& title, const std::string& text, const std::string& button,
                                const std::string& icon, std::function<void()> onButton) = 0;
    virtual void LoadScene(const std::string& name) = 0;
    virtual std::string ActiveScene() const = 0;
};

// The screens' dialog manager and scene manager (each used only when one exists).
class DialogNetUi : public INetUi {
public:
    void ShowLoader(const std::string& text) override;
    void HideLoader() override;
    void ShowDataLoader() override;
    void HideDataLoader() override;
    void ShowToast(const std::string& text) override;
    void ShowInfoDialog(const std::string& title, const std::string& text, const std::string& button,
                        const std::string& icon, std::function<void()> onButton) override;
    void LoadScene(const std::string& name) override;
    std::string ActiveScene() const override;
};

}  // namespace pellino::net
