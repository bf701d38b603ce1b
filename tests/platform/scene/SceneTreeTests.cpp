#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/log/Assert.h"
#include "platform/scene/Scene.h"
#include "support/Probe.h"
#include "testsupport/Harness.h"

using namespace kestrel;
using kestrel::test::journal;
using kestrel::test::Probe;

namespace {

constexpr const char* kTree = R"({"objects": [
  {"name": "Root", "tag": "Player", "children": [
    {"name": "Hidden", "active": false, "children": [{"name": "Deep", "tag": "Coins"}]},
    {"name": "Shown", "tag": "Coins", "behaviours": [{"type": "Probe"}]}
  ]},
  {"name": "Other", "tag": "Coins"}
]})";

TEST(SceneTree, FindSeesOnlyLiveObjectsAndMatchesExactly) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kTree)) << h.lastError();
    Scene& s = *h.scene();
    EXPECT_NE(s.find("Shown"), nullptr);
    EXPECT_EQ(s.find("Hidden"), nullptr);
    EXPECT_EQ(s.find("Deep"), nullptr) << "a child of an inactive parent is not live";
    EXPECT_EQ(s.find("shown"), nullptr) << "names compare case-sensitively";
    EXPECT_NE(s.find("Root/Shown"), nullptr);
    EXPECT_EQ(s.find("Root/Hidden/Deep"), nullptr);

    auto coins = s.findAllWithTag("Coins");
    ASSERT_EQ(coins.size(), 2u);
    EXPECT_EQ(coins[0]->name(), "Shown");
    EXPECT_EQ(coins[1]->name(), "Other");
    EXPECT_EQ(s.findWithTag("coins"), nullptr);

    SceneObject* hidden = s.roots()[0]->findChild("Hidden");
    ASSERT_NE(hidden, nullptr);
    hidden->setActive(true);
    EXPECT_NE(s.find("Deep"), nullptr);
    EXPECT_TRUE(hidden->findChild("Deep")->activeInHierarchy());
}

// Names are looked up through an index the scene keeps: it must follow renames, destruction, objects
// added and kept across loads, and with several objects of one name still give the first live one in
// tree order.
// Batches nest; closing one that was never opened is a programming error, reported once, and leaves
// the scene as it was.
TEST(SceneTree, AnEndBatchWithoutABeginBatchIsAnAssertion) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(kTree)) << h.lastError();
    Scene& s = *h.scene();
    std::vector<std::string> failures;
    {
        ScopedAssertHandler handler([&](const AssertFailure& f) { failures.emplace_back(f.message); });
        s.beginBatch();
        s.beginBatch();
        s.endBatch();
        s.endBatch();
        EXPECT_TRUE(failures.empty()) << "balanced batches assert nothing";
        s.endBatch();
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("endBatch"), std::string::npos) << failures[0];
    EXPECT_NE(s.find("Root/Shown"), nullptr);
}

TEST(SceneTree, FindFollowsRenamesDestructionAndRepeatedNames) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Top", "children": [{"name": "Twin", "tag": "first"}]},
      {"name": "Twin", "tag": "second"},
      {"name": "Lone"}]})"))
        << h.lastError();
    Scene& s = *h.scene();
    ASSERT_NE(s.find("Twin"), nullptr);
    EXPECT_EQ(s.find("Twin")->tag(), "first") << "depth first: the child of the first root";
    s.find("Top")->setActive(false);
    EXPECT_EQ(s.find("Twin")->tag(), "second");
    s.roots()[0]->setActive(true);

    SceneObject* lone = s.find("Lone");
    lone->setName("Renamed");
    EXPECT_EQ(s.find("Lone"), nullptr);
    EXPECT_EQ(s.find("Renamed"), lone);
    lone->setActive(false);
    EXPECT_EQ(s.find("Renamed"), nullptr);
    lone->setActive(true);

    SceneObject& added = s.createObject("Added", lone);
    EXPECT_EQ(s.find("Added"), &added);
    s.destroy(lone);
    h.step();
    EXPECT_EQ(s.find("Renamed"), nullptr);
    EXPECT_EQ(s.find("Added"), nullptr) << "gone with its parent";

    SceneObject* second = s.roots()[1];
    h.scenes().keepAcrossLoads(*second);
    EXPECT_EQ(s.find("Twin")->tag(), "first");
    s.find("Top")->setActive(false);
    EXPECT_EQ(s.find("Twin"), nullptr) << "the kept one left this scene";
    EXPECT_EQ(h.scenes().persistent().find("Twin"), second);
}

// Tags are looked up through an index too: it must follow tags changed at run time (to and from the
// default), objects created, destroyed and kept across loads, and with several live carriers still
// answer in tree order.
TEST(SceneTree, FindWithTagFollowsRetagsDestructionAndTreeOrder) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Top", "children": [{"name": "Inner", "tag": "Cam"}]},
      {"name": "Outer", "tag": "Cam"},
      {"name": "Plain"}]})"))
        << h.lastError();
    Scene& s = *h.scene();
    SceneObject* inner = s.find("Inner");
    SceneObject* outer = s.find("Outer");
    SceneObject* plain = s.find("Plain");
    EXPECT_EQ(s.findWithTag("Cam"), inner) << "depth first: the child of the first root";
    EXPECT_EQ(s.findAllWithTag("Cam"), (std::vector<SceneObject*>{inner, outer}));
    s.find("Top")->setActive(false);
    EXPECT_EQ(s.findWithTag("Cam"), outer) << "the only live one";
    EXPECT_EQ(s.findAllWithTag("Cam"), (std::vector<SceneObject*>{outer}));
    s.roots()[0]->setActive(true);

    // Retagged as a camera switch does: the old one to the default, the next one to the tag.
    inner->setTag("Untagged");
    plain->setTag("Cam");
    EXPECT_EQ(s.findWithTag("Cam"), outer);
    EXPECT_EQ(s.findAllWithTag("Cam"), (std::vector<SceneObject*>{outer, plain}));
    EXPECT_EQ(s.findAllWithTag("Untagged").size(), 2u) << "Top and Inner";
    outer->setTag("Other");
    EXPECT_EQ(s.findWithTag("Cam"), plain);
    EXPECT_EQ(s.findWithTag("Other"), outer);
    EXPECT_EQ(s.findWithTag("Nobody"), nullptr);

    SceneObject& added = s.createObject("Added", plain);
    added.setTag("Other");
    EXPECT_EQ(s.findAllWithTag("Other"), (std::vector<SceneObject*>{outer, &added}));
    s.destroy(plain);
    h.step();
    EXPECT_EQ(s.findWithTag("Cam"), nullptr);
    EXPECT_EQ(s.findAllWithTag("Other"), (std::vector<SceneObject*>{outer})) << "gone with its parent";

    h.scenes().keepAcrossLoads(*outer);
    EXPECT_EQ(s.findWithTag("Other"), nullptr) << "the kept one left this scene";
    EXPECT_EQ(h.scenes().persistent().findWithTag("Other"), outer);
}

TEST(SceneTree, WorldAndLocalTransformsStayConsistent) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "P", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "children": [{"name": "C", "position": [0, 0, 1]}]}]})"));
    SceneObject* c = h.find("C");
    ASSERT_NE(c, nullptr);
    // Local forward 1 m, scaled by 2, turned by 90 degrees of yaw onto +x.
    Vec3 p = c->transform().position();
    EXPECT_NEAR(p.x, 12.0f, 1e-4f);
    EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_NEAR(c->transform().forward().x, 1.0f, 1e-5f);

    c->transform().setPosition(Vec3{10, 4, 0});
    EXPECT_NEAR(c->transform().localPosition().y, 2.0f, 1e-4f);

    // Moving the parent moves the child's world position (cache invalidated).
    h.find("P")->transform().setPosition(Vec3{0, 0, 0});
    EXPECT_NEAR(c->transform().position().x, 0.0f, 1e-4f);
    EXPECT_NEAR(c->transform().position().y, 4.0f, 1e-4f);

    // Re-parenting keeps the world pose by default.
    const Vec3 before = c->transform().position();
    c->setParent(nullptr);
    EXPECT_NEAR((c->transform().position() - before).length(), 0.0f, 1e-4f);
}

// World matrices, the world inverse and the local matrices are kept between reads; after any change
// along a chain each must equal the product made afresh, to the bit (the same sums in the same order).
TEST(SceneTree, KeptWorldMatricesFollowEveryChangeAlongTheChain) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "A", "position": [10, -3, 2], "rotation": [10, 70, -20], "scale": [1.5, 1.5, 1.5],
       "children": [{"name": "B", "position": [0.3, 1, -2], "rotation": [-35, 5, 80], "scale": [1, 2, 0.5],
         "children": [{"name": "C", "position": [1, -0.25, 7], "rotation": [3, -120, 44]}]}]}]})"));
    Transform& a = h.find("A")->transform();
    Transform& b = h.find("B")->transform();
    Transform& c = h.find("C")->transform();
    auto local = [](const Transform& t) {
        return Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
    };
    auto expectFresh = [&](const char* after) {
        const Mat4 want = (local(a) * local(b)) * local(c);
        EXPECT_TRUE(c.localToWorld() == want) << after;
        EXPECT_TRUE(c.worldToLocal() == want.inverse()) << after;
        const Vec3 p = c.position(), q{4, -1, 9};
        EXPECT_EQ(p.x, want.m[12]) << after;
        EXPECT_EQ(p.z, want.m[14]) << after;
        const Vec3 back = c.inverseTransformPoint(q), wantBack = want.inverse().multiplyPoint3x4(q);
        EXPECT_TRUE(back.x == wantBack.x && back.y == wantBack.y && back.z == wantBack.z) << after;
    };
    expectFresh("the first read");
    a.setPosition(Vec3{-4, 8, 1});
    expectFresh("the top moved");
    b.setLocalRotation(Quat::euler(Vec3{12, 200, -7}));
    expectFresh("the middle turned");
    c.setLocalScale(Vec3{3, 3, 3});
    expectFresh("the end scaled");
    c.setLocalPosition(Vec3{0, 2, 0});
    a.setLocalScale(Vec3{0.5f, 1, 2});
    expectFresh("the end and the top changed together");
    expectFresh("read again, unchanged");
}

TEST(SceneTree, LookAtTurnsForwardToTheTarget) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "Eye", "position": [1, 2, 3]}]})"));
    Transform& t = h.find("Eye")->transform();
    t.lookAt(Vec3{1, 2, 10});
    EXPECT_NEAR(t.forward().z, 1.0f, 1e-5f);
    t.lookAt(Vec3{-5, 2, 3});
    EXPECT_NEAR(t.forward().x, -1.0f, 1e-5f);
    EXPECT_NEAR(t.up().y, 1.0f, 1e-5f);
}

TEST(Lifecycle, LoadThenStartBeforeTheFirstFrameAndOnlyWhileLive) {
    journal().clear();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "A", "behaviours": [{"type": "Probe"}]},
      {"name": "B", "active": false, "behaviours": [{"type": "Probe"}]}]})"));
    EXPECT_EQ(journal(), (std::vector<std::string>{"A:load", "A:start"}));
    h.step(3);
    Probe* a = h.find("A")->getBehaviour<Probe>();
    EXPECT_EQ(a->frames, 4) << "the load frame and three more";

    // B loads and starts only once it is live.
    SceneObject* b = h.scene()->roots()[1];
    Probe* pb = b->getBehaviour<Probe>();
    EXPECT_FALSE(pb->loaded());
    b->setActive(true);
    EXPECT_TRUE(pb->loaded());
    EXPECT_FALSE(pb->started());
    h.step();
    EXPECT_TRUE(pb->started());
    EXPECT_EQ(pb->frames, 1);

    // A disabled behaviour gets no hooks.
    a->setEnabled(false);
    h.step(2);
    EXPECT_EQ(a->frames, 5) << "the frame B started in, then none";
}

// Writes its object's name on every frame, then runs `then` (set by the test).
class Hooked : public Behaviour {
  public:
    std::function<void()> then;
    void onFrame() override {
        journal().push_back(object().name());
        if (then) then();
    }
};

// The frame reaches behaviours in creation order and only while they are live, also when one switches
// another on or off during the frame: one switched on further along is reached in that frame, one
// switched on behind is not, and a hidden one that never started starts once shown.
TEST(Lifecycle, FramesFollowBehavioursSwitchedDuringTheFrame) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": []})"));
    Scene& s = *h.scene();
    Hooked* a = &s.createObject("A").addBehaviour<Hooked>();
    Hooked* b = &s.createObject("B").addBehaviour<Hooked>();
    Hooked* c = &s.createObject("C").addBehaviour<Hooked>();
    Hooked* d = &s.createObject("D").addBehaviour<Hooked>();
    SceneObject& late = s.createObject("E");
    Hooked* e = &late.addBehaviour<Hooked>();
    late.setActive(false);
    using Names = std::vector<std::string>;
    auto frame = [&h] {
        journal().clear();
        h.step();
        return journal();
    };
    EXPECT_EQ(frame(), (Names{"A", "B", "C", "D"}));

    a->then = [&] {
        b->setEnabled(false);
        c->object().setActive(false);
    };
    EXPECT_EQ(frame(), (Names{"A", "D"}));
    a->then = [&] { c->object().setActive(true); };
    EXPECT_EQ(frame(), (Names{"A", "C", "D"})) << "switched on further along: reached in the same frame";
    a->then = nullptr;
    d->then = [&] { b->setEnabled(true); };
    EXPECT_EQ(frame(), (Names{"A", "C", "D"})) << "switched on behind: not this frame";
    d->then = nullptr;
    EXPECT_EQ(frame(), (Names{"A", "B", "C", "D"})) << "back in its place";

    EXPECT_TRUE(e->loaded());
    EXPECT_FALSE(e->started()) << "hidden before its first frame";
    late.setActive(true);
    EXPECT_EQ(frame(), (Names{"A", "B", "C", "D", "E"}));
    EXPECT_TRUE(e->started());

    // Kept across loads, it goes on being called, once per frame.
    h.scenes().keepAcrossLoads(b->object());
    EXPECT_EQ(frame(), (Names{"B", "A", "C", "D", "E"})) << "the kept scene runs first";
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    journal().clear();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "A", "children": [{"name": "Kid",
        "behaviours": [{"type": "Probe"}]}]}]})"));
    SceneObject* a = h.find("A");
    h.scene()->destroy(a);
    EXPECT_NE(h.find("Kid"), nullptr) << "still there until the frame ends";
    h.step();
    EXPECT_EQ(h.find("A"), nullptr);
    EXPECT_EQ(h.find("Kid"), nullptr);
    EXPECT_EQ(journal().back(), "Kid:destroy");
    EXPECT_EQ(h.scene()->behaviourCount(), 0u);
}

// Destroys are done in one sweep per frame: what is queued twice over (an object and its parent),
// or freed before the frame ends, is destroyed once; namesakes and siblings that stay keep their
// order and can still be found.
TEST(Lifecycle, ManyDestroysInOneFrameLeaveTheRestAsTheyWere) {
    journal().clear();
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Twin", "children": [{"name": "Kid", "behaviours": [{"type": "Probe"}]}, {"name": "Keep"}]},
      {"name": "Twin", "children": [{"name": "Kid"}]},
      {"name": "Twin"},
      {"name": "Other", "children": [{"name": "Gone"}]}]})"));
    Scene& s = *h.scene();
    std::vector<SceneObject*> twins(s.roots().begin(), s.roots().begin() + 3);
    SceneObject* firstKid = twins[0]->children()[0];
    s.destroy(firstKid);
    s.destroy(twins[1]->children()[0]);
    s.destroy(twins[1]); // its child is queued too
    s.destroy(s.find("Other")->children()[0]);
    s.destroyImmediate(s.find("Other")); // frees a queued object before the frame ends
    h.step();
    ASSERT_EQ(s.roots().size(), 2u);
    EXPECT_EQ(s.roots()[0], twins[0]);
    EXPECT_EQ(s.roots()[1], twins[2]);
    EXPECT_EQ(s.find("Twin"), twins[0]) << "the first namesake left";
    EXPECT_EQ(s.find("Kid"), nullptr);
    ASSERT_EQ(twins[0]->children().size(), 1u);
    EXPECT_EQ(twins[0]->children()[0]->name(), "Keep");
    EXPECT_EQ(s.objectCount(), 3u);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Kid:destroy"), 1);
}

TEST(Instantiate, CopiesFieldsAndRemapsInnerReferences) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "Outside"},
      {"name": "Template", "tag": "Coins", "layer": 3, "children": [{"name": "Part"}],
       "behaviours": [{"type": "Probe", "speed": 7.5, "label": "x", "target": "Template/Part",
                       "peer": "Template", "targets": ["Outside", "Template/Part"]}]}]})"))
        << h.lastError();
    SceneObject* templ = h.find("Template");
    SceneObject& copy = h.scene()->instantiate(*templ);
    Probe* p = copy.getBehaviour<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->speed, 7.5f);
    EXPECT_EQ(p->label, "x");
    EXPECT_EQ(copy.tag(), "Coins");
    EXPECT_EQ(copy.layer(), 3);
    EXPECT_EQ(p->target, copy.findChild("Part")) << "references inside the copy point into the copy";
    EXPECT_EQ(p->peer, p);
    ASSERT_EQ(p->targets.size(), 2u);
    EXPECT_EQ(p->targets[0], h.find("Outside")) << "references outside stay";
    EXPECT_EQ(p->targets[1], copy.findChild("Part"));
    EXPECT_TRUE(p->loaded());
}

// Finding behaviours by kind is served from an index the scene keeps up to date: it must see objects
// shown, hidden, added, destroyed and moved across loads, in creation order, as a full scan would.
TEST(SceneTree, BehavioursByKindFollowTheTreeAsItChanges) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [
      {"name": "A", "behaviours": [{"type": "Probe"}]},
      {"name": "B", "active": false, "behaviours": [{"type": "Probe"}]},
      {"name": "P", "children": [{"name": "C", "behaviours": [{"type": "Probe"}]}]}]})"))
        << h.lastError();
    Scene& s = *h.scene();
    auto names = [&s] {
        std::vector<std::string> out;
        for (Probe* p : s.findBehaviours<Probe>())
            out.push_back(p->object().name());
        std::vector<std::string> each;
        s.forEachBehaviour<Probe>([&](Probe& p) { each.push_back(p.object().name()); });
        EXPECT_EQ(each, out) << "the visiting form sees the same list";
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));

    s.createObject("D").addBehaviour<Probe>();
    s.roots()[1]->setActive(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}))
        << "creation order, not activation order";

    s.instantiate(*s.find("P"));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D", "C"}));

    s.find("A")->getBehaviour<Probe>()->setEnabled(false);
    s.find("P")->setActive(false);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "D", "C"}));
    EXPECT_EQ(&s.findBehaviour<Probe>()->object(), s.find("B"));

    s.destroy(s.find("B"));
    h.step();
    EXPECT_EQ(names(), (std::vector<std::string>{"D", "C"}));

    // An object kept across loads leaves this scene's index for the kept scene's.
    Scene& kept = h.scenes().persistent();
    const auto keptBefore = kept.findBehaviours<Behaviour>().size();
    Probe* d = s.find("D")->getBehaviour<Probe>();
    h.scenes().keepAcrossLoads(*s.find("D"));
    EXPECT_EQ(names(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(kept.findBehaviours<Probe>(), std::vector<Probe*>{d});
    EXPECT_EQ(kept.findBehaviours<Behaviour>().size(), keptBefore + 1) << "a base kind sees it too";
}

TEST(Reflection, ReadsFieldsAndCallsOperationsByName) {
    Harness h;
    ASSERT_TRUE(h.loadSceneJson(R"({"objects": [{"name": "A", "behaviours": [
        {"type": "Probe", "speed": 2.5, "count": 4, "flag": true, "offset": {"y": 3}}]}]})"));
    Probe* p = h.find("A")->getBehaviour<Probe>();
    EXPECT_EQ(std::get<float>(*readField(*p, "speed")), 2.5f);
    EXPECT_EQ(std::get<int>(*readField(*p, "count")), 4);
    EXPECT_TRUE(std::get<bool>(*readField(*p, "flag")));
    EXPECT_EQ(std::get<Vec3>(*readField(*p, "offset")).y, 3.0f);
    EXPECT_FALSE(readField(*p, "nothing").has_value());
    EXPECT_FALSE(readField(*p, "target").has_value()) << "references have no value form";
    journal().clear();
    EXPECT_TRUE(callOperation(*p, "ping"));
    EXPECT_FALSE(callOperation(*p, "pong"));
    EXPECT_EQ(journal(), std::vector<std::string>{"A:ping"});
}

} // namespace
