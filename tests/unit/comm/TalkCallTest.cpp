#include "VoiceFixture.h"

#include "net/ManagerState.h"

#include <atomic>

namespace {

using MS = ManagerState;
// The text starts with a space of its own, so a status built as "(address) " + Q1 has two spaces
// in a row.
const std::string Q1 = " 8,000kHz;8 bit;mono";
// Call commands hold a zero byte between the nick and the quality byte, where a string made from a
// bare literal would end. The length counts both: "Call bob", the zero and the quality make 8 + 1
// + 1 = 10.
std::string Bytes(const char* s, size_t n) {
    return std::string(s, n);
}

TEST_F(VoiceFixture, PlacingACallSendsCallAndOpensPausedStreams) {
    Man.Settings().TalkQualityFlags = 0x41; // GSM
    Select("127.0.0.2", "bob");
    Voice->Talk.TalkToggle();
    EXPECT_EQ(TakeSent(), Strings{Bytes("Call me\0\x41", 9)});
    EXPECT_EQ(Engine.Take(), (Strings{"apply 65 255", "pause play", "pause capture", "in 0",
                                      "capture", "out 0", "play"}));
    EXPECT_EQ(Ports, std::vector<uint16_t>{2001});
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_EQ(Link().PartnerAddress, "127.0.0.2");
    EXPECT_EQ(Man.StatusBar().Shown(), "Call bob (127.0.0.2)  8,000kHz;8 bit;mono;GSM");
    EXPECT_EQ(Tray.Events.back(), "1:7:Call bob (127.0.0.2)  8,000kHz;8 bit;mono;GSM");
    EXPECT_EQ(Timer.CallButtonTicks, 7u);
    EXPECT_FALSE(Ctl().OptionsEnabled || Ctl().RadioEnabled || Ctl().ConferenceEnabled);
    EXPECT_TRUE(Ctl().TalkChecked);
}

TEST_F(VoiceFixture, WithoutASelectedUserNothingHappens) {
    // Hello adds bob's row but does not select it, so there is nobody to call although the list is
    // not empty.
    Hello("127.0.0.2", "bob");
    Voice->Talk.TalkToggle();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(Engine.Take().empty());
    EXPECT_EQ(Man.StatusBar().Shown(), "User not selected!");
    EXPECT_EQ(Man.StatusBar().StatusHoldTicks(), 15);
    EXPECT_EQ(Man.State(), MS::Idle);
}

TEST_F(VoiceFixture, AnswerFromThePartnerResumesOrRestartsInItsFormat) {
    // An answer in the format already open just resumes the paused streams. Another quality, 0x83
    // or 131, needs new ones: both are stopped and waited for before the format is applied and
    // they are opened again.
    struct Case {
        std::string from;
        uint8_t quality;
        Strings engine;
    } cases[] = {
        {"127.0.0.2", 1, {"resume capture", "resume play"}},
        {"127.0.0.2",
         0x83,
         {"stop play", "wait play", "stop capture", "wait capture", "apply 131 6", "out 0", "play",
          "in 0", "capture"}},
        {"127.0.0.3", 1, {}}, // not the partner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " " + std::to_string(c.quality));
        // Eve is made a known user first, so her answer is ignored because she is not the partner,
        // not because she is a stranger.
        Hello("127.0.0.3", "eve");
        PlaceCallTo("127.0.0.2", "bob");
        Receive(c.from, std::string("Answer ") + static_cast<char>(c.quality));
        EXPECT_EQ(Engine.Take(), c.engine);
        EXPECT_EQ(Man.State(), MS::Talking);
        if (!c.engine.empty())
            EXPECT_EQ(Man.StatusBar().Shown(),
                      "Talk with bob (127.0.0.2) " + QualityText(c.quality));
        Voice->Talk.TalkToggle(); // hang up for the next case
        TakeSent();
        Engine.Take();
    }
}

TEST_F(VoiceFixture, AnIncomingCallRingsAndTalkToggleAnswersIt) {
    Hello("127.0.0.3", "eve");
    Hello("127.0.0.2", "bob");
    // Selects eve on purpose: the answer must go to the caller and move the selection to bob.
    Voice->Talk.SelectRow(Man.UserList().FindByAddress("127.0.0.3"));
    Man.Settings().AutoPhoneUpWaitTime = 4;
    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
    EXPECT_EQ(Man.State(), MS::Ringing);
    EXPECT_EQ(Engine.Take(), Strings{"loop "}); // the ring slot is empty here
    // The setting counts ten ticks per unit, so 4 gives 40. Answering by hand must set this back
    // to 0, as checked below, or the timer would still act on a call already taken.
    EXPECT_EQ(Timer.AutoAnswerTicks, 40u);
    EXPECT_EQ(Man.StatusBar().PermanentStatusText(), "Call bob (127.0.0.2) " + Q1);
    EXPECT_EQ(Tray.Events.back(), "1:7:Call bob (127.0.0.2) " + Q1);

    Voice->Talk.TalkToggle();
    EXPECT_EQ(TakeSent(), Strings{"Answer \x01"});
    EXPECT_EQ(Engine.Take(), (Strings{"apply 1 2", "in 0", "capture", "out 0", "play"}));
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_EQ(Timer.AutoAnswerTicks, 0u);
    // The caller's row became the current one, highlighted.
    EXPECT_EQ(Man.UserList().CurrentRow(), Man.UserList().FindByAddress("127.0.0.2"));
    EXPECT_EQ(Man.UserList().Row(Man.UserList().FindByAddress("127.0.0.2")).Icon, 12);
    EXPECT_EQ(Man.UserList().Row(Man.UserList().FindByAddress("127.0.0.3")).Icon, 0);
    EXPECT_EQ(Man.StatusBar().Shown(), "Talk with bob (127.0.0.2) " + Q1);
}

TEST_F(VoiceFixture, ANotifiedCallIsAnsweredOrDeclinedOnlyWhileItRings) {
    struct Notices : INoticeView {
        std::vector<TNotice> Shown;
        int Attention = 0;
        void ShowNotice(const TNotice& n) override { Shown.push_back(n); }
        void WithdrawNotice(TNoticeKind, unsigned) override {}
        bool UserInWindow() const override { return false; }
        void DemandAttention(bool on) override { Attention += on; }
    } view;
    Man.Notices().View = &view;
    Hello("127.0.0.2", "bob");
    Voice->Talk.Answer(); // nothing rings: nothing to answer
    Voice->Talk.Decline();
    EXPECT_TRUE(TakeSent().empty());

    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
    ASSERT_EQ(view.Shown.size(), 1u);
    EXPECT_EQ(view.Shown[0].Summary, "Incoming call: bob");
    EXPECT_EQ(view.Shown[0].Body, "Call bob (127.0.0.2) " + Q1);
    EXPECT_EQ(view.Attention, 1);
    Engine.Take();
    Voice->Talk.Decline();
    EXPECT_EQ(TakeSent(), Strings{"Busy "});
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(Sounds.Events.back(), "stop");
    EXPECT_EQ(Man.StatusBar().PermanentStatusText(), "");
    EXPECT_EQ(Tray.Events.back().substr(0, 4), "1:8:");
    Receive("127.0.0.2", "StopCall"); // the caller gives up: nothing left to end
    EXPECT_EQ(Man.State(), MS::Idle);

    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
    Voice->Talk.Answer();
    EXPECT_EQ(TakeSent(), Strings{"Answer \x01"});
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_TRUE(Ctl().TalkChecked);
    Man.Notices().View = nullptr;
}

TEST_F(VoiceFixture, ACalleeWithoutTheCallersRateAnswersWithQualityOne) {
    // The offered quality 0x2F has 7 in its low three bits, the rate refused here. The callee
    // therefore answers with quality 1 and opens its own streams with 1 too, so that both sides
    // use one format.
    Engine.RefusedRates = {7};
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", Bytes("Call bob\0\x2F", 10)); // 44100 Hz 16-bit stereo
    Engine.Take();
    Voice->Talk.TalkToggle();
    EXPECT_EQ(TakeSent(), Strings{"Answer \x01"});
    EXPECT_EQ(Engine.Take().front(), "apply 1 2");
    // The status names what the caller offered.
    EXPECT_EQ(Man.StatusBar().Shown(), "Talk with bob (127.0.0.2) " + QualityText(0x2F));
}

TEST_F(VoiceFixture, CallsDuringACallAreRefusedExceptThePartnersOwn) {
    PlaceCallTo("127.0.0.2", "bob");
    Receive("127.0.0.3", Bytes("Call eve\0\x01", 10));
    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10)); // both called at once: both wait
    EXPECT_EQ(TakeSent(), Strings{"Busy "});
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_EQ(Link().PartnerAddress, "127.0.0.2");
}

TEST_F(VoiceFixture, BusyCountsOnlyFromThePartnerOfAWaitingCall) {
    Receive("127.0.0.2", "Busy "); // idle: nothing to refuse
    EXPECT_EQ(Man.State(), MS::Idle);
    PlaceCallTo("127.0.0.2", "bob");
    // A third party's "Busy" must not touch the call; the same command from bob two lines on does.
    Receive("127.0.0.3", "Busy ");
    EXPECT_EQ(Man.State(), MS::Talking);
    Receive("127.0.0.2", "Busy ");
    EXPECT_EQ(Man.State(), MS::Busy);
    EXPECT_EQ(Engine.Take(), Strings{"beep"});
    EXPECT_EQ(Man.StatusBar().Shown(), "Busy");
    EXPECT_EQ(Tray.Events.back(), "1:8:Busy");
    // The streams stay open until the user ends the attempt.
    Voice->Talk.TalkToggle();
    // The partner has refused, yet ending the attempt still sends "StopCall", and only then is the
    // endpoint closed.
    EXPECT_EQ(TakeSent(), Strings{"StopCall"});
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
}

TEST_F(VoiceFixture, StopCallEndsOnlyThePartnersCall) {
    PlaceCallTo("127.0.0.2", "bob");
    Receive("127.0.0.3", "StopCall");
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_TRUE(Engine.Take().empty());
    Receive("127.0.0.2", "StopCall");
    // The call was never answered, so its streams are still paused. Each is resumed before it is
    // stopped and waited for, and capture goes before playback.
    EXPECT_EQ(Engine.Take(), (Strings{"resume capture", "stop capture", "wait capture",
                                      "resume play", "stop play", "wait play"}));
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_TRUE(Ctl().OptionsEnabled && Ctl().RadioEnabled && Ctl().ConferenceEnabled);
    EXPECT_FALSE(Ctl().TalkChecked);
    EXPECT_EQ(Man.StatusBar().PermanentStatusText(), "");
    EXPECT_EQ(Tray.Events.back(), "1:8:" + Man.MainCaption());
}

TEST_F(VoiceFixture, HangingUpSendsStopCallAndClosesEverything) {
    PlaceCallTo("127.0.0.2", "bob");
    Receive("127.0.0.2", "Answer \x01");
    Engine.Take();
    Voice->Talk.TalkToggle();
    EXPECT_EQ(TakeSent(), Strings{"StopCall"});
    // The answer has already resumed the streams, so no resume steps come before the stops, unlike
    // in an unanswered call.
    EXPECT_EQ(Engine.Take(), (Strings{"stop capture", "wait capture", "stop play", "wait play"}));
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_TRUE(Ctl().OptionsEnabled && Ctl().RadioEnabled && Ctl().ConferenceEnabled);
}

TEST_F(VoiceFixture, AutoPhoneUpAnswersAfterTheWaitUnlessTheCallerHangsUp) {
    Man.Settings().AutoPhoneUpWaitTime = 3;
    for (bool hangUp : {false, true}) {
        SCOPED_TRACE(hangUp);
        Hello("127.0.0.2", "bob");
        Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
        // The setting of 3 means 30 ticks. After 29 the call must still ring, and the tick after
        // the loop either answers it or, if the caller has gone, does nothing.
        for (int i = 0; i < 29; ++i)
            Timer.Tick();
        EXPECT_EQ(Man.State(), MS::Ringing);
        if (hangUp)
            Receive("127.0.0.2", "StopCall");
        Timer.Tick();
        EXPECT_EQ(Man.State(), hangUp ? MS::Idle : MS::Talking);
        EXPECT_EQ(TakeSent(), hangUp ? Strings{} : Strings{"Answer \x01"});
        // The answered pass is hung up so that the next one starts from Idle.
        if (!hangUp) {
            Voice->Talk.TalkToggle();
            TakeSent();
        }
    }
}

TEST_F(VoiceFixture, APeerGoneMidCallIsHungUpAtThePurge) {
    PlaceCallTo("127.0.0.2", "bob");
    // The refresh drops the rows and no Hello comes back from bob, so he counts as gone when the
    // purge ticks run out. What the refresh sent is thrown away.
    Man.RefreshUserList();
    TakeSent();
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_FALSE(Engine.Playing || Engine.Capturing);
}

TEST_F(VoiceFixture, APeerAnnouncingIdleEndsTheCallWithIt) {
    PlaceCallTo("127.0.0.2", "bob");
    NowMs += TQVTalk::IdleGraceMs;
    Hello("127.0.0.2", "bob", ManagerState::Idle);
    EXPECT_EQ(Man.State(), MS::Idle);
}

// The partner's reply to a discovery, sent before it saw our Call, may
// arrive after it on a jittery link: young calls are not ended by it, on
// either side, and a later Idle still ends them.
TEST_F(VoiceFixture, AnIdleAnnouncementThatMayPredateTheCallLeavesItAlone) {
    struct Case {
        const char* name;
        bool placed;
        MS during;
    } cases[] = {{"placed", true, MS::Talking}, {"ringing", false, MS::Ringing}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.placed) {
            PlaceCallTo("127.0.0.2", "bob");
        } else {
            Hello("127.0.0.2", "bob");
            Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
        }
        Hello("127.0.0.3", "eve", ManagerState::Idle); // not the partner
        NowMs += TQVTalk::IdleGraceMs - 1;
        Hello("127.0.0.2", "bob", ManagerState::Idle);
        EXPECT_EQ(Man.State(), c.during);
        NowMs += 1;
        Hello("127.0.0.2", "bob", ManagerState::Idle);
        EXPECT_EQ(Man.State(), MS::Idle);
        TakeSent();
        Engine.Take();
    }
}

// Answer lost: the callee's voice is its answer, in the quality the size of
// its datagrams shows (ours, or the one every callee can play).
TEST_F(VoiceFixture, ThePartnersVoiceAnswersACallWhoseAnswerWasLost) {
    struct Case {
        const char* name;
        std::string from;
        size_t bytes;
        Strings engine;
    } cases[] = {
        // A call's block at 8000 Hz is 240 ms: 1920 samples, 12 GSM frames.
        {"our quality (GSM)", "127.0.0.2", 33 * 12, {"resume capture", "resume play"}},
        {"quality one",
         "127.0.0.2",
         1920,
         {"stop play", "wait play", "stop capture", "wait capture", "apply 1 6", "out 0", "play",
          "in 0", "capture"}},
        {"a size of neither", "127.0.0.2", 100, {}},
        {"not the partner", "127.0.0.3", 33 * 12, {}},
    };
    Man.Settings().TalkQualityFlags = 0x41; // GSM, 8000 Hz
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceCallTo("127.0.0.2", "bob");
        Timer.Tick();
        EXPECT_TRUE(Engine.Take().empty());
        TUDPServer from(c.from.c_str(), "0");
        from.Service = std::to_string(VoiceEndpoint()->LocalPort());
        const std::string block(c.bytes, '\x55');
        ASSERT_EQ(from.SendTo("127.0.0.1", block), static_cast<int>(c.bytes));
        ASSERT_TRUE(PumpUntil([&] { return VoiceEndpoint()->WaitReadable(0) > 0; }));
        Timer.Tick();
        EXPECT_EQ(Engine.Take(), c.engine);
        EXPECT_EQ(Man.State(), MS::Talking);
        if (!c.engine.empty()) {
            EXPECT_EQ(Man.StatusBar().Shown(),
                      "Talk with bob (127.0.0.2) " + QualityText(c.engine.size() > 2 ? 1 : 0x41));
            // From now on the call is watched like any answered one.
            EXPECT_TRUE(Voice->Context.Watch.Watched(TVoiceWatch::PlayStream));
        }
        Voice->Talk.TalkToggle();
        TakeSent();
        Engine.Take();
    }
}

TEST_F(VoiceFixture, ExitDuringACallSendsStopCallBeforeExit) {
    PlaceCallTo("127.0.0.2", "bob");
    Man.EndAllSessions();
    // The order matters: the partner is told that the call is over before the exit is announced.
    EXPECT_EQ(TakeSent(), (Strings{"StopCall", "Exit me"}));
    EXPECT_FALSE(Engine.Playing || Engine.Capturing);
}

TEST_F(VoiceFixture, TheAutoresponderAnswersPlaysAndHangsUp) {
    Hello("127.0.0.2", "bob");
    // Absent is the state in which a call goes to the autoresponder instead of ringing. It answers
    // with quality 1, whatever the caller offered; here that is 0x41.
    Man.SetState(MS::Absent);
    Receive("127.0.0.2", Bytes("Call bob\0\x41", 10));
    EXPECT_EQ(TakeSent(), Strings{"Answer \x01"});
    // Waits until the file is being streamed, so the checks below see the playing state and not
    // the moment before it.
    ASSERT_TRUE(Engine.WaitStreaming());
    EXPECT_EQ(Engine.StreamedPath, TQVTalk::AutoresponderFile);
    EXPECT_EQ(Man.State(), MS::Autoresponding);
    EXPECT_EQ(Ports, std::vector<uint16_t>{2001});
    // A second caller meanwhile is busy.
    Receive("127.0.0.3", Bytes("Call eve\0\x01", 10));
    EXPECT_EQ(TakeSent(), Strings{"Busy "});
    Engine.ReleaseFile(); // the message ends
    // The end of the message is handled while the queue is pumped. The state must return to Absent
    // and not Idle, so that the next caller also gets the autoresponder.
    ASSERT_TRUE(PumpUntil([&] { return Man.State() == MS::Absent; }));
    EXPECT_EQ(TakeSent(), Strings{"StopCall"});
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_EQ(Engine.Take().front(), "apply 1 9");
}

// The Call comes in a batch, whose replies wait for its end; the first
// block of the autoresponder must still follow the Answer on the wire.
TEST_F(VoiceFixture, TheAnswerLeavesBeforeTheAutorespondersFirstBlock) {
    Hello("127.0.0.2", "bob");
    TakeSent();
    Man.SetState(MS::Absent);
    std::atomic<bool> blockSent{false};
    Engine.OnStreamStart = [&] {
        TUDPServer* voice = VoiceEndpoint();
        voice->Service = Control->Service; // the caller's socket gets both
        voice->SendTo("127.0.0.2", "voice block");
        blockSent = true;
    };
    Control->DeferSends(true);
    Receive("127.0.0.2", Bytes("Call bob\0\x41", 10));
    ASSERT_TRUE(Engine.WaitStreaming());
    ASSERT_TRUE(blockSent.load());
    Control->DeferSends(false);
    Control->FlushDeferred(); // the batch is over
    EXPECT_EQ(TakeSent(), (Strings{"Answer \x01", "voice block"}));
    Engine.ReleaseFile();
    ASSERT_TRUE(PumpUntil([&] { return Man.State() == MS::Absent; }));
}

TEST_F(VoiceFixture, TheCallerHangingUpStopsTheAutoresponder) {
    Hello("127.0.0.2", "bob");
    Man.SetState(MS::Absent);
    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
    ASSERT_TRUE(Engine.WaitStreaming());
    TakeSent();
    Receive("127.0.0.2", "StopCall");
    // Hanging up makes playback stop, but the return to Absent arrives later, so the test pumps
    // until it does. "StopCall" goes out even though the caller has left.
    ASSERT_TRUE(PumpUntil([&] { return Man.State() == MS::Absent; }));
    EXPECT_EQ(TakeSent(), Strings{"StopCall"});
}

TEST_F(VoiceFixture, CallingWhileTheAutoresponderPlaysComesBackFirst) {
    Hello("127.0.0.2", "bob");
    Select("127.0.0.3", "eve");
    Man.SetState(MS::Absent);
    Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
    ASSERT_TRUE(Engine.WaitStreaming());
    TakeSent();
    Voice->Talk.TalkToggle(); // the selected row is eve's
    EXPECT_EQ(TakeSent(), (Strings{"StopCall", "IamComeBack mybox", Bytes("Call me\0\x01", 9)}));
    EXPECT_EQ(Man.State(), MS::Talking);
    EXPECT_EQ(Link().PartnerAddress, "127.0.0.3");
    EXPECT_NE(VoiceEndpoint(), nullptr);
}

TEST_F(VoiceFixture, ARingingCallIsAnsweredToTheCallerWithOrWithoutARow) {
    struct Case {
        const char* name;
        bool callerRow;   // the caller has a row
        bool otherRow;    // another row is selected
        bool ctrl;        // Ctrl held: the selection stays
        std::string nick; // as the Call carries it
        std::string shown;
    } cases[] = {
        {"no row at all", false, false, false, "bob", "bob"},
        {"no row, another selected", false, true, false, "bob", "bob"},
        {"no row, no nick", false, false, false, "", "127.0.0.2"},
        {"row, Ctrl keeps another selected", true, true, true, "bob", "bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Man.UserList().Clear();
        Man.UserList().ClearCurrentRow();
        Man.Users().clear();
        Man.Peers().Addressee.Reset();
        Link().Reset();
        if (c.otherRow)
            Select("127.0.0.3", "eve");
        if (c.callerRow)
            Hello("127.0.0.2", "bob");
        Receive("127.0.0.2", "Call " + c.nick + std::string("\0\x01", 2));
        Voice->Talk.TalkToggle(c.ctrl);
        EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{"127.0.0.2", "Answer \x01"}}));
        EXPECT_EQ(Man.State(), MS::Talking);
        EXPECT_EQ(Link().PartnerAddress, "127.0.0.2");
        const std::string text = "Talk with " + c.shown + " (127.0.0.2) " + Q1;
        EXPECT_EQ(Man.StatusBar().Shown(), text);
        EXPECT_EQ(Tray.Events.back(), "1:6:" + text);
        if (c.ctrl)
            EXPECT_EQ(Man.UserList().CurrentRow(), Man.UserList().FindByAddress("127.0.0.3"));
        // And the hang-up goes back to the caller too.
        Voice->Talk.TalkToggle();
        EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{"127.0.0.2", "StopCall"}}));
        EXPECT_EQ(Man.State(), MS::Idle);
    }
}

TEST_F(VoiceFixture, HangingUpEndsTheCallWithThePartnerWhateverRowIsLeft) {
    // Each case disturbs the rows or the capture after the call is answered. Hanging up must rely
    // on the stored partner and on neither the current row nor a running microphone.
    struct Case {
        const char* name;
        std::function<void()> rows;
    } cases[] = {
        {"the partner's row went with a refresh", [&] { Man.RefreshUserList(); }},
        {"another row was chosen",
         [&] { Voice->Talk.SelectRow(Man.UserList().FindByAddress("127.0.0.3")); }},
        {"the last other row left by Exit",
         [&] {
             // The refresh empties the list, so eve's is the one row left; her "Exit" then takes
             // it away, and the call with bob must survive that.
             Man.RefreshUserList();
             Hello("127.0.0.3", "eve");
             Receive("127.0.0.3", "Exit eve");
         }},
        {"the microphone never started", [&] { Engine.Capturing = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hello("127.0.0.3", "eve");
        PlaceCallTo("127.0.0.2", "bob");
        Receive("127.0.0.2", "Answer \x01");
        c.rows();
        // Drops what the case itself sent, such as the refresh, so that the check sees the hang-up
        // alone.
        TakeSent();
        Voice->Talk.TalkToggle();
        EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{"127.0.0.2", "StopCall"}}));
        EXPECT_EQ(Man.State(), MS::Idle);
        EXPECT_FALSE(Engine.Playing || Engine.Capturing);
        EXPECT_EQ(VoiceEndpoint(), nullptr);
        Engine.Take();
    }
}

TEST_F(VoiceFixture, AConferenceToggleWhileRingingLeavesTheCallToBeAnswered) {
    // One unit is ten ticks, the length of the loop below, so the call must be answered at its
    // end.
    Man.Settings().AutoPhoneUpWaitTime = 1;
    for (bool rightButton : {false, true}) {
        SCOPED_TRACE(rightButton);
        Hello("127.0.0.2", "bob");
        Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
        Engine.Take();
        if (rightButton)
            Voice->Conference.ConferenceRightButton("pw");
        else
            Voice->Conference.ConferenceAction();
        // Both buttons must be refused without a trace: no command, no engine step and no control
        // switched off. The countdown also keeps running, which the automatic answer then proves.
        EXPECT_TRUE(TakeSent().empty());
        EXPECT_TRUE(Engine.Take().empty());
        EXPECT_EQ(Man.State(), MS::Ringing);
        EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled &&
                    Ctl().ConferenceEnabled);
        EXPECT_FALSE(Ctl().ConferenceDown);
        EXPECT_EQ(Man.StatusBar().Shown(), "Call bob (127.0.0.2) " + Q1);
        for (int i = 0; i < 10; ++i)
            Timer.Tick();
        EXPECT_EQ(Man.State(), MS::Talking);
        EXPECT_EQ(TakeSent(), Strings{"Answer \x01"});
        Voice->Talk.TalkToggle();
        TakeSent();
    }
}

TEST_F(VoiceFixture, AnAnsweredCallWhosePartnerFallsSilentEndsLocally) {
    struct Case {
        const char* name;
        bool weAnswered;
        bool answered;
    } cases[] = {
        {"we answered", true, true},
        {"they answered", false, true},
        {"placed, never answered", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.weAnswered) {
            Hello("127.0.0.2", "bob");
            Receive("127.0.0.2", Bytes("Call bob\0\x01", 10));
            Voice->Talk.TalkToggle();
        } else {
            PlaceCallTo("127.0.0.2", "bob");
            if (c.answered)
                Receive("127.0.0.2", "Answer \x01");
        }
        TakeSent();
        // Voice up to 9.9 s ago keeps the call.
        NowMs += 5000;
        Voice->Context.Watch.Heard(TVoiceWatch::PlayStream);
        NowMs += TVoiceWatch::DefaultLimitMs - 100;
        Timer.Tick();
        EXPECT_EQ(Man.State(), MS::Talking);
        NowMs += 200;
        Timer.Tick();
        if (!c.answered) {
            EXPECT_EQ(Man.State(), MS::Talking);
            Voice->Talk.TalkToggle();
            TakeSent();
            continue;
        }
        EXPECT_EQ(Man.State(), MS::Idle);
        // Hung up as the user would: a partner that is alive but whose voice
        // is lost hears it and leaves its Talking state too.
        EXPECT_EQ(TakeSent(), Strings{"StopCall"});
        EXPECT_FALSE(Engine.Playing || Engine.Capturing);
        EXPECT_EQ(VoiceEndpoint(), nullptr);
        EXPECT_TRUE(Ctl().ConferenceEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
        EXPECT_EQ(Man.StatusBar().PermanentStatusText(), "Connection lost with bob (127.0.0.2)");
        // Nothing more happens on later ticks.
        NowMs += 60000;
        Timer.Tick();
        EXPECT_EQ(Man.State(), MS::Idle);
    }
}

} // namespace
