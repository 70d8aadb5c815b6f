// Toasts: the pop, the stay, the fade and the replacement of an older toast.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "app/ApplicationManager.h"
#include "app/dialogs/ToastController.h"

namespace pellino::testing {
namespace {

using app::ToastController;
using engine::Handle;

class ToastTest : public DialogFixture {
protected:
    Handle<ToastController> OnlyToast() {
        auto toasts = h->Scenes().PersistentRoot().FindAllOfType<ToastController>();
        Handle<ToastController> found;
        int shown = 0;
        for (auto* t : toasts) {
            if (t == &manager->ToastTemplate()) continue;
            ++shown;
            found = t->GetHandleAs<ToastController>();
        }
        EXPECT_LE(shown, 1) << "more than one toast on screen";
        return found;
    }
};

TEST_F(ToastTest, AutoHidingToastPopsStaysThenFadesAndGoes) {
    manager->ShowToast("Reward Collected!", true);
    auto toast = OnlyToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->Message(), "Reward Collected!");
    EXPECT_FLOAT_EQ(toast->Body().Scale().x, 0.6f);
    EXPECT_FLOAT_EQ(toast->Body().Alpha(), 1.0f);

    h->Advance(0.35);
    EXPECT_FLOAT_EQ(toast->Body().Scale().x, 1.0f);

    // Fully visible through the 3 s stay.
    h->Advance(3.0 - 0.01);
    ASSERT_TRUE(toast);
    EXPECT_FLOAT_EQ(toast->Body().Alpha(), 1.0f);

    // Half-way through the linear fade.
    h->Advance(0.01 + 0.175);
    ASSERT_TRUE(toast);
    EXPECT_NEAR(toast->Body().Alpha(), 0.5f, 0.02f);

    // Gone once the fade has ended (destroy takes effect at the end of the frame).
    h->Advance(0.175 + 1.0 / 60.0);
    EXPECT_FALSE(toast);
    EXPECT_FALSE(OnlyToast());
    EXPECT_FALSE(manager->ToastTemplate().ActiveSelf()) << "the template stays hidden";
}

TEST_F(ToastTest, ToastWithoutAutoHideStaysUntilReplaced) {
    manager->ShowToast("Waiting for players", false);
    auto first = OnlyToast();
    h->Advance(20.0);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->Body().Alpha(), 1.0f);

    manager->ShowToast("Your turn", true);
    h->Frame();
    EXPECT_FALSE(first) << "replaced";
    auto second = OnlyToast();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Message(), "Your turn");
}

TEST_F(ToastTest, ReplacingAFadingToastLeavesTheNewOneUntouched) {
    manager->ShowToast("old", true);
    h->Advance(3.5);  // the old one is fading
    manager->ShowToast("new", true);
    h->Frame();
    auto toast = OnlyToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->Message(), "new");
    h->Advance(1.0);
    ASSERT_TRUE(toast);
    EXPECT_FLOAT_EQ(toast->Body().Alpha(), 1.0f);
}

TEST_F(ToastTest, ApplicationManagerToastsGoThroughTheDialogLayer) {
    TempDir cache;
    app::ApplicationManager appManager(app::ApplicationManager::Services{}, cache.Path());
    // The dialog manager becomes the toast host when it is shown.
    manager->SetActive(false);
    manager->SetActive(true);
    appManager.ShowToast("first", true);
    appManager.ShowToast("second", true);
    h->Frame();
    auto toast = OnlyToast();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->Message(), "second");
    appManager.SetToastHost(nullptr);
}

}  // namespace
}  // namespace pellino::testing
