// The room's stage against the stand-in: the picture layer and the carrier of an audio and a
// video room, the live audio that the room server's answer opens (at most one link, for this
// room only), the mute button, and a machine without a sound device; the address of a video
// room's stream.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

TEST_F(RoomTest, TwoEntryroomAnswersKeepAtMostOneLink) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    auto first = room->stage().liveAudio();
    push("entryroom");
    ASSERT_TRUE(room->stage().liveAudio());
    EXPECT_NE(room->stage().liveAudio(), first);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(room->stage().liveAudio()->isPlaying());
    // A confirmation for another room opens nothing.
    auto second = room->stage().liveAudio();
    push("entryroom", 50002);
    EXPECT_EQ(room->stage().liveAudio(), second);
}

TEST_F(RoomTest, VideoRoomHidesPlayTimeAndMuteAndIgnoresMute) {
    open(row(1));
    EXPECT_TRUE(room->bars().bottom()->playNowTime->isHidden());
    EXPECT_TRUE(room->bars().bottom()->soundButton->isHidden());
    EXPECT_EQ(room->bars().top()->categoryLabel->text(), "超清直播");
    // The carrier lies above the picture layer.
    const auto& subs = room->view()->subviews();
    auto at = [&](const std::shared_ptr<View>& v) {
        return std::find(subs.begin(), subs.end(), v) - subs.begin();
    };
    EXPECT_GT(at(room->stage().carrier()), at(room->stage().pictureLayer()));
    EXPECT_FALSE(room->stage().carrier()->isHidden());
    room->soundClose(*room->bars().bottom()->soundButton);
    EXPECT_FALSE(room->bars().bottom()->soundButton->isSelected());
    EXPECT_FALSE(room->stage().isCloseVoice());
    // The server's answer opens the live audio in a video room too.
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
}

TEST_F(RoomTest, AudioRoomShowsPlayTimeAndMuteAndKeepsThePictureLayer) {
    open(row(0));
    EXPECT_FALSE(room->bars().bottom()->playNowTime->isHidden());
    EXPECT_FALSE(room->bars().bottom()->soundButton->isHidden());
    EXPECT_EQ(room->bars().bottom()->playNowTime->text(), "00:00:00");
    EXPECT_EQ(room->bars().top()->categoryLabel->text(), "直播");
    EXPECT_TRUE(room->stage().carrier()->isHidden());
    EXPECT_FALSE(room->stage().pictureLayer()->isHidden());
}

TEST_F(RoomTest, MutedRoomOpensNoLinkUntilUnmuted) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
    auto mute = room->bars().bottom()->soundButton;
    ASSERT_TRUE(ui().tap(mute));
    EXPECT_TRUE(mute->isSelected());
    EXPECT_TRUE(room->stage().isCloseVoice());
    EXPECT_FALSE(room->stage().liveAudio());
    push("entryroom");
    room->openVoice();  // as a broadcast restart does
    EXPECT_FALSE(room->stage().liveAudio());
    ASSERT_TRUE(ui().tap(mute));
    EXPECT_FALSE(room->stage().isCloseVoice());
    ASSERT_TRUE(room->stage().liveAudio());
    EXPECT_TRUE(room->stage().liveAudio()->isPlaying());
}

TEST(RoomStreamAddress, JoinsBaseAndRoomWithExactlyOneSlash) {
    struct Case {
        const char* base;
        const char* room;
        const char* address;
    } cases[] = {{"rtmp://h/live/", "50001", "rtmp://h/live/50001"},
                 {"rtmp://h/live", "50001", "rtmp://h/live/50001"},
                 {"http://h/live//", "/50001", "http://h/live/50001"}};
    for (const auto& c : cases)
        EXPECT_EQ(LookLineNewViewController::streamAddress(c.base, c.room), c.address);
}

}  // namespace

// A machine without a sound device (or with SDL's dummy driver): the live audio starts and
// stops again and again — mute and unmute, a voice message, a second room — and the room
// goes on reacting; the SDL event subsystem that the desktop window reads its input from
// stays up.
TEST_F(RoomTest, LiveAudioStartsAndStopsAgainAndAgainWithoutASoundDevice) {
    struct Env {
        const char* name;
        std::optional<std::string> was;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) was = v;
        }
        ~Env() {
            if (was)
                ::setenv(name, was->c_str(), 1);
            else
                ::unsetenv(name);
        }
    } headless("FL_HEADLESS"), driver("SDL_AUDIODRIVER");
    ::unsetenv("FL_HEADLESS");
    AudioOutputQueue::setDefaultConfig(AudioOutputConfig{});  // SDL when a device opens
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);         // the window's share of SDL
    for (const char* name : {"dummy", "null"}) {
        ::setenv("SDL_AUDIODRIVER", name, 1);
        open(row(0));
        ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; })) << name;
        auto mute = room->bars().bottom()->soundButton;
        for (int round = 0; round < 4; ++round) {
            ASSERT_TRUE(ui().tap(mute)) << name << " round " << round;
            EXPECT_FALSE(room->stage().liveAudio());
            ASSERT_TRUE(ui().tap(mute));
            ASSERT_TRUE(room->stage().liveAudio());
            EXPECT_TRUE(room->stage().liveAudio()->isPlaying()) << name << " round " << round;
        }
        room->deleteVoice();  // as a voice message does, then its end opens the audio again
        room->openVoice();
        ASSERT_TRUE(room->stage().liveAudio());
        EXPECT_TRUE(room->stage().liveAudio()->isPlaying());
        EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u) << name;
        room->exitRoom();
        ui().settle();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
