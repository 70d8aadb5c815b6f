/*
 * Loads layout files through a SceneHarness and checks the node trees that come out, the error
 * lists of loads that fail, and what outlives a scene change. Some tests use the program's real
 * screens with plain nodes registered for unknown types; the others write small layouts into a
 * TempAssets folder first. Types have to be registered while the harness is built, before the
 * first load, because layouts name them as strings. A load asked for inside a frame is expected to
 * wait for the frame's end, while one asked for outside takes effect at once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SceneHarness.h"
#include "TempAssets.h"
#include "engine/resources/Resources.h"
#include "engine/scene/LoadContext.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace pellino::engine {
namespace {

using testing::SceneHarness;
using testing::TempAssets;

// A controller that binds two parts when its layout is built.
class NeedsPartsController : public Node {
public:
    std::string_view TypeName() const override { return "NeedsPartsController"; }
    // A part that is absent or of another type makes the load fail with this file and part name,
    // which the failure test below relies on. Both pointers are only borrowed: the nodes belong to
    // the layout tree.
    void OnLayoutLoaded(const nlohmann::json&) {
        title = &Bind<Text>(*this, "TxtTitle");
        button = &Bind<Image>(*this, "BtnLogin");
    }
    Text* title = nullptr;
    Image* button = nullptr;
};

// Asks for a scene load from inside Update and notes what it saw.
std::string g_sceneRightAfterRequest;
class LoaderNode : public Node {
public:
    void Update(float) override {
        // Limits each node to one request, so a further Update can't ask for the scene again.
        if (requested) return;
        requested = true;
        SceneManager::Instance().LoadScene("_Login");
        // Read straight after the request and kept in a global, because this node is expected to
        // be gone once the frame is over and could not be asked later.
        g_sceneRightAfterRequest = SceneManager::Instance().ActiveSceneName();
    }
    bool requested = false;
};

// Only the folder's path is copied into the options, so the TempAssets object must outlive the
// harness. The tests declare it first, which makes it the last to be destroyed.
SceneHarness::Options WithTypes(const TempAssets* assets = nullptr) {
    SceneHarness::Options o;
    if (assets) o.assetDir = assets->Dir();
    o.registerTypes = [](TypeRegistry& t) {
        t.Register<NeedsPartsController>("NeedsPartsController");
        t.Register<LoaderNode>("LoaderNode");
    };
    return o;
}

// The program's screens name controller and game classes that live above the
// engine; here they stand in as plain nodes, so this checks that every file
// parses and builds with the engine's own types (the program's scene test
// checks the real classes and their parts).
void RegisterStandIns(TypeRegistry& types, const nlohmann::json& node, int depth = 0) {
    // The depth grows only when a template is followed, not for children, so deep layouts are
    // scanned in full while a template that refers to itself stops after 16 levels. A text that
    // failed to parse is not an object either and ends here.
    if (!node.is_object() || depth > 16) return;
    // Types that are already known are left alone, so the engine's own widgets are built for real
    // and a type name used twice is registered once.
    if (auto it = node.find("type"); it != node.end() && it->is_string() && !types.Has(it->get<std::string>()))
        types.Register<Node>(it->get<std::string>());
    // Templates referenced from a layout bring their own types.
    if (auto it = node.find("prefab"); it != node.end() && it->is_string()) {
        Resources res(PELLINO_TEST_ASSET_DIR);
        // The last two arguments turn exceptions off and allow comments in the JSON; a syntax
        // error gives a discarded value instead of a throw.
        if (auto text = res.ReadAssetFile("screens/prefabs/" + it->get<std::string>() + ".json"))
            RegisterStandIns(types, nlohmann::json::parse(*text, nullptr, false, true), depth + 1);
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& c : *it) RegisterStandIns(types, c, depth);
}

const char* const kScreens[] = {"_Splash", "_Login", "_Lobby", "_Game"};

SceneHarness::Options WithStandIns() {
    SceneHarness::Options o;
    // Runs inside the harness constructor, so all four screens are scanned and their types known
    // before any of them is loaded.
    o.registerTypes = [](TypeRegistry& types) {
        Resources res(PELLINO_TEST_ASSET_DIR);
        for (const char* scene : kScreens)
            if (auto text = res.ReadAssetFile(std::string("screens/") + scene + ".json"))
                RegisterStandIns(types, nlohmann::json::parse(*text, nullptr, false, true));
    };
    return o;
}

TEST(SceneLoadTest, EveryScreenOfTheProgramBuilds) {
    // One harness goes through all the screens, so each load after the first also has to replace
    // the screen before it.
    SceneHarness h(WithStandIns());
    for (const char* scene : kScreens) {
        const LoadResult r = h.Load(scene);
        EXPECT_TRUE(r.ok) << scene << ": " << (r.errors.empty() ? "" : r.errors.front());
        EXPECT_EQ(h.Scenes().ActiveSceneName(), scene);
    }
}

TEST(SceneLoadTest, SplashShowsTheLogoAndTheDots) {
    SceneHarness h(WithStandIns());
    ASSERT_TRUE(h.Load("_Splash"));
    auto* logo = h.FindAs<Image>("Logo");
    ASSERT_TRUE(logo);
    ASSERT_TRUE(logo->GetSprite());
    EXPECT_EQ(logo->GetSprite()->Path(), "logo");
    // Centred horizontally, in the upper half.
    const Vec2 c = h.CenterOf(*logo);
    // Canvas units, not window pixels: the canvas is 1080 wide, so its middle is 540 although the
    // harness window is itself only 540 pixels wide.
    EXPECT_NEAR(c.x, 540, 0.5);
    EXPECT_LT(c.y, 960);
    Node* dots = h.Find("LoadingDots");
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->ChildCount(), 3u);
    for (const auto& d : dots->Children()) EXPECT_TRUE(d->ActiveInHierarchy());
}

TEST(SceneLoadTest, MissingPartsFailTheLoadNamingFileAndPart) {
    TempAssets assets;
    assets.WriteScreen("_Good.json", R"({"name":"_Good","children":[{"type":"Text","name":"Marker"}]})");
    assets.WriteScreen("_Broken.json", R"({"type":"NeedsPartsController","name":"_Broken",
        "children":[{"type":"Text","name":"TxtTitle"},{"type":"Text","name":"Other"}]})");
    assets.WriteScreen("_WrongType.json", R"({"type":"NeedsPartsController",
        "children":[{"type":"Text","name":"TxtTitle"},{"type":"Text","name":"BtnLogin"}]})");
    assets.WriteScreen("_UnknownType.json", R"({"children":[{"type":"Gizmo","name":"G"}]})");
    assets.WriteScreen("_Syntax.json", R"({"children":[)");
    SceneHarness h(WithTypes(&assets));
    // Every failing load below starts from this scene, whose Marker node shows afterwards that the
    // tree was left in place and not just the name.
    ASSERT_TRUE(h.Load("_Good"));

    struct Case {
        const char* scene;
        std::vector<std::string> errors;
    };
    // Each list must match completely. In _Broken, for instance, TxtTitle is found and must not be
    // reported, so BtnLogin is the single entry. The last case shows that a name leading out of
    // the screens folder is refused even though the file it points to exists.
    const Case cases[] = {
        {"_Broken", {"screens/_Broken.json: BtnLogin"}},
        {"_WrongType", {"screens/_WrongType.json: BtnLogin (wrong type)"}},
        {"_UnknownType", {"screens/_UnknownType.json: unknown type 'Gizmo' for node 'G'"}},
        {"_Syntax", {"screens/_Syntax.json: not a JSON object (syntax error?)"}},
        {"_Missing", {"screens/_Missing.json: file not found"}},
        {"../_Good", {"screens/../_Good.json: not a scene name"}},
    };
    for (const auto& c : cases) {
        const LoadResult r = h.Load(c.scene);
        EXPECT_FALSE(r.ok) << c.scene;
        EXPECT_EQ(r.errors, c.errors) << c.scene;
        EXPECT_EQ(h.Scenes().LastLoadErrors(), c.errors) << c.scene;
        // The scene that was shown stays.
        EXPECT_EQ(h.Scenes().ActiveSceneName(), "_Good");
        EXPECT_TRUE(h.Find("Marker"));
    }
}

TEST(SceneLoadTest, LoadRequestedDuringAFrameHappensAtItsEnd) {
    TempAssets assets;
    assets.WriteScreen("_Start.json", R"({"name":"_Start","children":[{"type":"LoaderNode","name":"L"}]})");
    assets.WriteScreen("_Login.json", R"({"name":"_Login","children":[{"type":"Text","name":"TxtLogin"}]})");
    SceneHarness h(WithTypes(&assets));
    ASSERT_TRUE(h.Load("_Start"));
    // A handle instead of a pointer, because the node is destroyed during the frame and a handle
    // then tests false where a pointer would dangle.
    NodeHandle loader = h.Find("L")->GetHandle();
    // The string is shared by the whole test program, so an earlier value must not pass for this
    // frame's result.
    g_sceneRightAfterRequest.clear();
    h.Frame();
    EXPECT_EQ(g_sceneRightAfterRequest, "_Start");  // nothing changed inside the frame
    EXPECT_FALSE(loader);                           // the old scene is gone after it
    EXPECT_EQ(h.Scenes().ActiveSceneName(), "_Login");
    EXPECT_TRUE(h.Find("TxtLogin"));
}

TEST(SceneLoadTest, PersistentObjectsSurviveLoadsAndSceneObjectsDoNot) {
    SceneHarness h(WithStandIns());
    ASSERT_TRUE(h.Load("_Splash"));
    // The service starts as a child of the splash scene's root, so it would go with that scene if
    // the next line did not move it to the persistent root.
    Node& service = h.Scenes().SceneRoot()->Add<Node>("AppServices");
    h.Scenes().DontDestroyOnLoad(service);
    NodeHandle serviceHandle = service.GetHandle();
    NodeHandle logo = h.Find("Logo")->GetHandle();
    int loadedCalls = 0;
    // Added after _Splash was loaded, so the count covers the _Login load alone.
    h.Scenes().AddSceneLoadedListener([&](const std::string& name) {
        ++loadedCalls;
        EXPECT_EQ(name, "_Login");
    });
    h.Scenes().LoadScene("_Login");  // outside a frame: at once
    EXPECT_EQ(loadedCalls, 1);
    EXPECT_FALSE(logo);
    ASSERT_TRUE(serviceHandle);
    EXPECT_EQ(serviceHandle->Parent(), &h.Scenes().PersistentRoot());
    // The new scene has no node of this name, so the lookup goes on to the persistent root and
    // finds it there.
    EXPECT_EQ(h.Find("AppServices"), serviceHandle.Get());
    h.Advance(0.5);
    EXPECT_TRUE(serviceHandle);
}

TEST(SceneLoadTest, TemplatesInstantiateAsFreshCopies) {
    TempAssets assets;
    assets.WriteScreen("_Host.json", R"({"name":"_Host","children":[{"name":"Content","stretch":true}]})");
    assets.WriteScreen("prefabs/Rows/TestRow.json", R"({"type":"Image","name":"TestRow","size":[400,80],
        "anchorMin":[0,0],"anchorMax":[1,0],"pivot":[0.5,0],"offsetMin":[10,0],"offsetMax":[10,0],
        "children":[{"type":"Text","name":"TxtName","text":"Row"}]})");
    assets.WriteScreen("prefabs/Broken.json", R"({"type":"NeedsPartsController","children":[]})");
    SceneHarness h(WithTypes(&assets));
    ASSERT_TRUE(h.Load("_Host"));
    Node* content = h.Find("Content");
    ASSERT_TRUE(content);
    Node* a = h.Scenes().Instantiate("Rows/TestRow", *content);
    Node* b = h.Scenes().Instantiate("Rows/TestRow", *content);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(content->ChildCount(), 2u);
    // Anchors are applied against the new parent: stretched across it, inset by 10.
    EXPECT_FLOAT_EQ(a->Size().x, 1080 - 20);
    EXPECT_FLOAT_EQ(a->Size().y, 80);
    a->FindAs<Text>("TxtName")->SetText("Changed");
    // The change to the first copy must not show in the second: they share no child nodes.
    EXPECT_EQ(b->FindAs<Text>("TxtName")->GetText(), "Row");
    EXPECT_EQ(h.Scenes().Instantiate("Broken", *content), nullptr);
    EXPECT_EQ(h.Scenes().Instantiate("Nope", *content), nullptr);
    // Still the two rows from above: a template that fails to bind or does not exist leaves no
    // half-built node under the parent.
    EXPECT_EQ(content->ChildCount(), 2u);
}

TEST(SceneLoadTest, TemplateReferencesInLayoutsTakeOverrides) {
    TempAssets assets;
    assets.WriteScreen("prefabs/Badge.json", R"({"type":"Image","name":"Badge","size":[50,50],"color":"#FF0000",
        "children":[{"type":"Text","name":"TxtCount","text":"0"}]})");
    // The first reference changes only name and position and so keeps the template's red; the
    // second replaces the colour and adds a child.
    assets.WriteScreen("_Uses.json", R"({"children":[
        {"prefab":"Badge","name":"BadgeA","pos":[100,0]},
        {"prefab":"Badge","name":"BadgeB","color":"#00FF00","children":[{"type":"Node","name":"Extra"}]}]})");
    assets.WriteScreen("_Loop.json", R"({"children":[{"prefab":"Loop"}]})");
    assets.WriteScreen("prefabs/Loop.json", R"({"children":[{"prefab":"Loop"}]})");
    SceneHarness h(WithTypes(&assets));
    ASSERT_TRUE(h.Load("_Uses"));
    auto* a = h.FindAs<Image>("BadgeA");
    auto* b = h.FindAs<Image>("BadgeB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetColor(), Color::Red());
    EXPECT_EQ(b->GetColor(), Color::Green());
    EXPECT_TRUE(a->Find("TxtCount"));
    EXPECT_TRUE(b->Find("Extra"));
    // The extra child belongs to the one reference that lists it and must not leak into other
    // copies of the template.
    EXPECT_FALSE(a->Find("Extra"));
    // A template that includes itself is an error, not a crash.
    EXPECT_FALSE(h.Load("_Loop"));
}

}  // namespace
}  // namespace pellino::engine
