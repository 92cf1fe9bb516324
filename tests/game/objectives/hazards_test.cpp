// Hazards: the health bar and its colour bands, the obstacle's reaction, people and fatal
// objects, the destination volumes, and the failure volumes and ground.

#include <gtest/gtest.h>

#include "objective_rig.h"
#include "game/objectives/ForFail.h"
#include "game/objectives/Ground.h"
#include "game/objectives/PlayerScript.h"

using objective_rig::Rig;
using engine::SceneObject;
using game::PlayerScript;

namespace {

// Adds to the base rig a vehicle with a PlayerScript, its health bar, hit sound and chase camera.
// The script's fields are filled before the one step at the end, because the script starts on that
// frame.
struct HazardRig : Rig {
    // The duration is the time between two colours of the obstacle's flash, and also the wait
    // before the crash sound. Tests shorten it to finish a flash sooner.
    explicit HazardRig(float duration = 0.2f) {
        SceneObject& bar = s.h.object("Health");
        health = &bar.add_component<engine::Image>();
        SceneObject& sound = s.h.object("HitSound");
        hit = &sound.add_component<engine::AudioSource>();
        ps = &car->add_component<PlayerScript>();
        ps->HeathImage = health;
        ps->hitSound = hit;
        ps->duration = duration;
        ps->endcamera = s.obj("ChaseCamera").get_component<vehicle::ChaseCamera>();
        ps->endcamera->target = car;
        chassis->enabled = false;
        s.h.step();
    }
    engine::Image* health = nullptr;
    engine::AudioSource* hit = nullptr;
    PlayerScript* ps = nullptr;

    /// An obstacle with its own renderer on a shared material; the animator sits on a
    /// parent when asked.
    engine::BoxCollider& obstacle(const std::string& name, bool with_animator) {
        SceneObject* parent = nullptr;
        if (with_animator) {
            parent = &s.h.object(name + "Root");
            // The animator starts disabled so that a test can see the reaction switch it on.
            parent->add_component<engine::Animator>().enabled = false;
        }
        engine::BoxCollider& box = solid(name, "obstacles", parent);
        auto& r = box.scene_object().add_component<engine::MeshRenderer>();
        // The obstacles of one rig share a single material object, so a colour written to it
        // directly would show on the others too.
        r.shared_material = shared;
        return box;
    }
    // The search goes upwards because the animator sits on the root above the collider. Call it
    // only for obstacles made with an animator, as the callers use the result unchecked.
    engine::Animator* animator(engine::BoxCollider& box) {
        return box.scene_object().get_component_in_parent<engine::Animator>();
    }
    // Reads the material the renderer uses now, which after a flash is the obstacle's own and no
    // longer the shared one.
    engine::Color colour(engine::BoxCollider& box) {
        return box.scene_object().get_component<engine::MeshRenderer>()->current_material()->color;
    }
    void hit_by(engine::Collider& other) { s.h.collide(*chassis, other); }

    // Made anew for each rig, so colours changed in one test cannot reach the next.
    engine::MaterialRef shared = [] {
        auto m = std::make_shared<engine::Material>();
        m->name = "obstacle";
        m->color = {0.2f, 0.3f, 0.4f, 1};
        return m;
    }();
};

// Each hit takes 0.35 from the bar: 1 becomes 0.65, then just under 0.3, and the third stops at 0
// instead of going negative and fails the level.
TEST(Health, ThreeObstacleHitsFromAFullBarLoseTheLevel) {
    HazardRig r;
    auto& cone = r.obstacle("Cone", false);
    struct Hit {
        float fill;
        engine::Color colour;
        bool failed;
    };
    // 32-bit float steps: 1 - 0.35 = 0.65 (not above 0.65: yellow), then just under 0.3.
    const Hit hits[] = {{0.65f, PlayerScript::kYellow, false},
                        {0.65f - 0.35f, PlayerScript::kRed, false},
                        {0.0f, PlayerScript::kRed, true}};
    int vibrations = r.s.w().platform().vibrations();
    for (const Hit& h : hits) {
        const float before = r.health->fill_amount();
        r.hit_by(cone);
        // Five frames are about 0.083 s and the sixth reaches 0.1 s, so the two checks pin the
        // delay to the exact frame.
        r.h().step(5);
        EXPECT_EQ(r.health->fill_amount(), before) << "not before 0.1 s";
        r.h().step();
        EXPECT_EQ(r.health->fill_amount(), h.fill);
        EXPECT_EQ(r.health->color, h.colour);
        EXPECT_EQ(r.s.w().platform().vibrations(), ++vibrations);
        EXPECT_EQ(r.gc().level_failed(), h.failed);
        EXPECT_EQ(r.s.active("adLoading"), h.failed);
        // The pause separates the hits, and after the last one it gives the fail panel time to
        // replace the loading one.
        r.h().run_for(2.0f);
    }
    EXPECT_TRUE(r.s.active("FailPanel"));
    EXPECT_EQ(r.s.text("FailReason"), "Too many hits: the vehicle is wrecked");
}

// The colour follows the fill after the hit, not before it: 0.66 drops to 0.31 and is yellow,
// while 0.65 lands just under 0.3 and is red. No case here empties the bar, so the level goes on.
TEST(Health, ColourBandsOfTheNewFill) {
    struct Case {
        float start;
        engine::Color colour;
    };
    const Case cases[] = {{1.0f, PlayerScript::kYellow},
                          {0.66f, PlayerScript::kYellow},
                          {0.65f, PlayerScript::kRed},  // 0.29999998
                          {0.5f, PlayerScript::kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        HazardRig r;
        // No case expects green, so the colour seen afterwards must have been set by the hit.
        r.health->color = PlayerScript::kGreen;
        r.health->set_fill_amount(c.start);
        r.hit_by(r.obstacle("Cone", false));
        r.h().step(6);
        EXPECT_EQ(r.health->fill_amount(), c.start - 0.35f);
        EXPECT_EQ(r.health->color, c.colour);
        EXPECT_FALSE(r.gc().level_failed());
    }
}

// An empty bar does not silence later hits: each one reports a failure and plays the sound again.
// With 0.05 s per colour the first flash ends at 0.1 + 6 x 0.05 = 0.4 s, before the second hit at
// 0.5 s.
TEST(Health, EveryHitOnAnEmptyBarReportsAgainAndFlashesAgain) {
    HazardRig r(0.05f);
    r.health->set_fill_amount(0.0f);
    auto& cone = r.obstacle("Cone", false);
    r.hit_by(cone);
    r.h().run_for(0.5f);
    r.hit_by(cone);
    EXPECT_EQ(r.fail_panels_within(5.0f), 2);
    EXPECT_EQ(r.hit->play_count(), 2u);
    EXPECT_EQ(r.colour(cone), PlayerScript::kWhite);
}

TEST(Obstacle, FlashesRedAndWhiteThriceThenReacts) {
    HazardRig r(0.2f);
    // 0.3 is less than the 0.35 a hit costs, so this single hit empties the bar and starts the
    // fatal sequence.
    r.health->set_fill_amount(0.3f);
    auto& wall = r.obstacle("Wall", true);
    auto& other = r.obstacle("OtherWall", false);
    engine::Animator& anim = *r.animator(wall);
    r.hit_by(wall);
    // Timeline in frames (60 a second): fail at 0.1 s, then every 0.2 s a colour.
    struct Mark {
        int frame;
        const char* what;
    };
    r.h().step(6);
    EXPECT_TRUE(r.gc().level_failed());
    EXPECT_EQ(r.hit->play_count(), 0u) << "the crash sound waits one duration";
    const engine::Color start = r.colour(wall);
    const engine::Color seq[] = {PlayerScript::kRed, PlayerScript::kWhite, PlayerScript::kRed,
                                 PlayerScript::kWhite, PlayerScript::kRed, PlayerScript::kWhite};
    EXPECT_EQ(start, r.shared->color);
    for (int i = 0; i < 6; ++i) {
        // Twelve frames make up the 0.2 s duration. After eleven the previous colour must still be
        // there, and the twelfth changes it; before the first red that is the starting colour.
        r.h().step(11);
        EXPECT_EQ(r.colour(wall), i == 0 ? start : seq[i - 1]) << "step " << i;
        r.h().step(1);
        EXPECT_EQ(r.colour(wall), seq[i]) << "step " << i;
        if (i == 0) {
            // The crash sound comes together with the first red, one duration after the level is
            // failed.
            EXPECT_EQ(r.hit->play_count(), 1u);
        }
    }
    EXPECT_EQ(r.shared->color.r, 0.2f) << "only this obstacle's own material changes";
    EXPECT_EQ(r.colour(other), r.shared->color);
    // One duration after the last white: the first reaction.
    EXPECT_FALSE(anim.get_bool("Rev"));
    // The reaction turns the collider off and sets Rev at once, but leaves the animator disabled
    // for another six frames, which is 0.1 s.
    r.h().step(12);
    EXPECT_TRUE(anim.get_bool("Rev"));
    EXPECT_FLOAT_EQ(anim.speed, 3.0f);
    EXPECT_FALSE(wall.enabled);
    EXPECT_FALSE(anim.enabled);
    r.h().step(6);
    EXPECT_TRUE(anim.enabled);
    // 102 frames are 1.7 s, the time the animator stays on before it is disabled again. The second
    // reaction repeats the same 0.1 s and 1.7 s.
    r.h().step(102);
    EXPECT_FALSE(anim.enabled);
    // The second reaction right after.
    r.h().step(6);
    EXPECT_TRUE(anim.enabled);
    r.h().step(102);
    EXPECT_FALSE(anim.enabled);
}

// An obstacle with an animator loses its collider 0.1 s after a hit, so it cannot be hit twice.
// One without keeps it and costs 0.35 each time: two contacts take the bar from 1 to about 0.3.
TEST(Obstacle, WithAnAnimatorItLosesItsColliderWithoutItCostsEveryContact) {
    {
        SCOPED_TRACE("with animator");
        HazardRig r;
        auto& gate = r.obstacle("Gate", true);
        r.hit_by(gate);
        r.h().step(5);
        EXPECT_TRUE(gate.enabled);
        r.h().step();
        EXPECT_FALSE(gate.enabled) << "0.1 s after the hit";
        EXPECT_TRUE(r.animator(gate)->get_bool("Rev"));
        EXPECT_FLOAT_EQ(r.health->fill_amount(), 0.65f);
    }
    {
        SCOPED_TRACE("without animator");
        HazardRig r;
        auto& rock = r.obstacle("Rock", false);
        r.hit_by(rock);
        r.h().run_for(0.5f);
        r.hit_by(rock);
        r.h().run_for(0.5f);
        EXPECT_TRUE(rock.enabled);
        EXPECT_FLOAT_EQ(r.health->fill_amount(), 0.65f - 0.35f);
        EXPECT_EQ(r.hit->play_count(), 0u) << "a non-fatal hit is felt, not heard";
    }
}

// No step lies between the first two contacts, so they fall in the same frame and cost 0.35 once.
// The limit is per frame and not per obstacle, since a later contact counts again.
TEST(Obstacle, TwoPartsOfTheVehicleTouchingItInOneFrameAreOneHit) {
    HazardRig r;
    auto& cab = r.car->add_component<engine::BoxCollider>();  // a second solid part
    auto& rock = r.obstacle("Rock", false);
    r.hit_by(rock);
    r.h().collide(cab, rock);
    r.h().step(6);
    EXPECT_FLOAT_EQ(r.health->fill_amount(), 0.65f);
    r.h().collide(cab, rock);  // a new contact on a later frame
    r.h().step(6);
    EXPECT_FLOAT_EQ(r.health->fill_amount(), 0.65f - 0.35f);
}

// Tags are matched whole: Fail2 does nothing here although it begins with Fail. A person is
// reported at each contact, a Fail object only at the first, and neither costs health nor makes
// the device vibrate.
TEST(People, HumanEveryTimeFailOnceOtherTagsNothing) {
    struct Case {
        const char* tag;
        int reports, sounds;
        const char* why;
    };
    for (const Case c : {Case{"Human", 2, 2, "You hit a person"}, Case{"Fail", 1, 1, "You hit something deadly"},
                         Case{"soldiers", 0, 0, ""}, Case{"", 0, 0, ""}, Case{"Fail2", 0, 0, ""}}) {
        SCOPED_TRACE(c.tag);
        HazardRig r;
        auto& thing = r.solid("Thing", c.tag);
        const int vibrations = r.s.w().platform().vibrations();
        r.hit_by(thing);
        r.h().run_for(0.5f);
        r.hit_by(thing);
        EXPECT_EQ(r.hit->play_count(), static_cast<uint64_t>(c.sounds));
        EXPECT_EQ(static_cast<bool>(r.ps->endcamera->target), c.reports == 0) << "the camera stops following";
        // With the 0.5 s above this comes to 1.98 s after the first contact, just short of the 2 s
        // delay.
        r.h().run_for(1.48f);
        EXPECT_FALSE(r.gc().level_failed()) << "reported 2 s after the contact";
        EXPECT_EQ(r.fail_panels_within(6.0f), c.reports);
        EXPECT_EQ(r.s.text("FailReason"), c.why) << "the fail panel says why";
        EXPECT_FLOAT_EQ(r.health->fill_amount(), 1.0f);
        EXPECT_EQ(r.s.w().platform().vibrations(), vibrations);
    }
}

// Completion needs both volumes but not in a fixed order, so the script has to remember the first
// entry until the second comes. One volume alone does nothing, even after 10 s.
TEST(Destination, BothVolumesInEitherOrderCompleteOnTheSecondEntry) {
    for (const bool final2_first : {false, true}) {
        SCOPED_TRACE(final2_first ? "Final2 first" : "FinalDestination first");
        HazardRig r;
        auto& fd = r.solid("Dest", "FinalDestination");
        auto& f2 = r.solid("Dest2", "Final2");
        fd.is_trigger = f2.is_trigger = true;
        r.h().trigger_enter(*r.chassis, final2_first ? f2 : fd);
        r.h().run_for(10.0f);
        EXPECT_FALSE(r.gc().level_completed());
        r.h().trigger_enter(*r.markers[0], final2_first ? fd : f2);  // a wheel marker counts too
        r.h().step();
        EXPECT_TRUE(r.gc().level_completed());
        EXPECT_TRUE(r.s.active("CompletePanel"));
        EXPECT_TRUE(r.frozen());
        // The default passed here is 0, so reading 1 shows that completing the level stored a
        // value.
        EXPECT_EQ(r.s.store().get_int(game::keys::Current_L, 0), 1);
        // Re-entering does nothing more.
        r.body().is_kinematic = false;
        // The body was released by hand just before, so a second completion would show by freezing
        // it again.
        r.h().trigger_enter(*r.chassis, fd);
        r.h().trigger_enter(*r.chassis, f2);
        r.h().step();
        EXPECT_FALSE(r.frozen());
    }
}

// Once a level has failed, reaching both volumes still stops the vehicle but shows no complete
// panel and stores no earnings.
TEST(Destination, AFailedLevelShowsNoCompletePanel) {
    HazardRig r;
    r.gc().Game_Failed();
    auto& fd = r.solid("Dest", "FinalDestination");
    auto& f2 = r.solid("Dest2", "Final2");
    r.h().trigger_enter(*r.chassis, fd);
    r.h().trigger_enter(*r.chassis, f2);
    r.h().step();
    EXPECT_FALSE(r.s.active("CompletePanel"));
    EXPECT_TRUE(r.frozen());
    EXPECT_FALSE(r.s.store().has_key(game::keys::TotalEarning));
}

TEST(Vehicle, ItsBoxColliderIsEnabled0_3SecondsAfterTheStart) {
    Rig r;
    r.chassis->enabled = false;
    r.car->add_component<PlayerScript>();
    // 0.3 s are 18 frames, counted after the frame the script starts on, so the collider comes on
    // at frame 19 and must still be off at 18.
    r.h().step(18);  // starts on the first, waits 0.3 s
    EXPECT_FALSE(r.chassis->enabled);
    r.h().step();
    EXPECT_TRUE(r.chassis->enabled);
}

// ---- failure volumes and ground -----------------------------------------------------

TEST(FailureVolumes, ReportOneAndAHalfSecondsLaterEveryTime) {
    // The trigger flag decides both how the volume is set up and how the contact is delivered, as
    // an entry or as a solid touch.
    struct Case {
        const char* kind;
        const char* tag;
        bool trigger;
        bool reports;
    };
    // ForFail answers to Player and Fail2 but not to Cargo or WFL; Ground answers to Cargo,
    // entering or touching, and not to Player.
    const Case cases[] = {
        {"ForFail", "Player", true, true},  {"ForFail", "Fail2", false, true}, {"ForFail", "Fail2", true, true},
        {"ForFail", "Cargo", true, false},  {"ForFail", "WFL", true, false},   {"Ground", "Cargo", true, true},
        {"Ground", "Cargo", false, true},   {"Ground", "Player", false, false},
    };
    // The reason depends on the kind of volume and not on the tag, and it stays empty where no
    // report is expected.
    auto why = [](const Case& c) -> std::string {
        if (!c.reports) return "";
        return std::string(c.kind) == "ForFail" ? "You drove into a no-go area" : "The cargo fell to the ground";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.tag + (c.trigger ? " enters" : " touches"));
        Rig r;
        SceneObject& vol = r.h().object("Volume");
        auto& box = vol.add_component<engine::BoxCollider>();
        box.is_trigger = c.trigger;
        if (std::string(c.kind) == "ForFail") vol.add_component<game::ForFail>();
        else vol.add_component<game::Ground>();
        // The thing: a body of its own with the tag.
        SceneObject& thing = r.h().object("Thing", nullptr, c.tag);
        thing.add_component<engine::RigidBody>();
        auto& tc = thing.add_component<engine::BoxCollider>();
        // The step lets the volume's component start before the first contact reaches it.
        r.h().step();
        auto touch = [&] {
            if (c.trigger) r.h().trigger_enter(tc, box);
            else r.h().collide(tc, box);
        };
        touch();
        // 1.5 s are 90 frames, so after 89 nothing may have happened yet and the next frame brings
        // the report.
        r.h().step(89);
        EXPECT_FALSE(r.gc().level_failed());
        r.h().step();
        EXPECT_EQ(r.gc().level_failed(), c.reports);
        EXPECT_EQ(r.s.text("FailReason"), why(c));
        // The level has already failed by now, yet a second contact has to bring up the panel
        // again, which makes two in all.
        touch();
        EXPECT_EQ(r.fail_panels_within(4.0f), c.reports ? 2 : 0);
    }
}

}  // namespace
