/*
 * Drives the voice controller from recording through conversion to playback and download, without
 * sound hardware or an outside server. The fixture supplies a WAV file as microphone, an output
 * sink whose samples can be read back, a temporary Documents folder and a local HTTP server. Tests
 * move time with loop.advance(), or run the loop until the delegate has heard the end of playback
 * or no download is pending. Results are checked through the files written, the delegate's
 * counters, the posted notifications and the captured samples. The delegate and the totals
 * accumulate within a test, so a test that plays several times resets them between plays.
 */
#include "core/voice/RecordAndPlayViewController.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "core/voice/AmrFileCodec.h"
#include "core/voice/VoicePlayer.h"
#include "core/voice/VoiceTestFiles_test.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace voicetest;
using platform::milliseconds;
using platform::seconds;

namespace {

// Records what the controller reports: one entry in levels for each level tick, and over counts
// the ends of playback, which waitForEnd() relies on.
struct Delegate : RecordAndPlayViewControllerDelegate {
    void changeVoiceSound(double level) override { levels.push_back(level); }
    void recordOver() override { ++over; }
    std::vector<double> levels;
    int over = 0;
};

// AMR data of `frames` frames of a tone.
platform::Bytes amrOfTone(const std::string& dir, size_t frames) {
    // One AMR frame covers 160 samples, 20 ms at 8000 Hz, so 5 frames need 800 samples or 1600
    // bytes of PCM.
    writeFile(dir + "/tone.lpcm", leBytes(tone(frames * 160)));
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(ConvertPcmFileToAmr(dir + "/tone.lpcm", dir + "/tone.amr"), 0);
    // The bytes are returned, not the path, since the next call with the same folder writes the
    // same two file names again.
    return readFile(dir + "/tone.amr");
}

// Serves GET /v/<name>: the voice data, or 404 for "missing.amr".
class VoiceServer {
  public:
    explicit VoiceServer(platform::Bytes amr) : amr_(std::move(amr)) {
        // The handler runs on the server's threads while the test reads hits on its own, hence the
        // atomic counter. Failed requests are counted too.
        server_.Get("/v/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            if (req.matches[1] == "missing.amr") {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            res.set_content(std::string(amr_.begin(), amr_.end()), "audio/amr");
        });
        // Binding happens in the constructor and only the accept loop moves to the thread, so
        // port_ is set before url() can be called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~VoiceServer() {
        // stop() makes listen_after_bind() return. Without it join() would wait forever, and
        // destroying a thread that is still joinable ends the process.
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/v/" + name;
    }
    std::atomic<int> hits{0};

  private:
    platform::Bytes amr_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound once, then closed).
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which asks the system to pick a free port;
    // getsockname() then tells which one. The result is 0 if either call fails.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Members are built in declaration order, so the loop and the data folder exist before the
// controller is fetched, and they outlive the fixture's reference to it.
class VoiceServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests that need a playback to be still under way replace this sink with WavManual before
        // they start the play.
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavUnpaced, "", 1.0, true});
        platform::resetAudioOutputTotals();
        voice->setRecordDelegate(delegate);
        docs = platform::Paths::documents();
        // One list collects the names of three notifications in the order they are posted, so
        // tests can check both order and number.
        for (const char* name : {"voice_over_", "voiceOver_", "RECORDSTOP"})
            platform::NotificationCenter::defaultCenter().addObserver(
                name, [this](const platform::Notification& n) { posted.push_back(n.name); });
    }
    void TearDown() override {
        voice->playerStop();
        // Downloads finish through the main loop, so it is run until none is pending; a late one
        // would otherwise reach into the next test.
        loop.loop().runUntil([] { return RecordAndPlayViewController::pendingDownloads() == 0; });
        // The indicator and the audio defaults live outside the fixture and are put back here for
        // the test that follows.
        voice->setRecordView(nullptr);
        platform::AudioInput::setDefaultConfig({});
        platform::AudioOutputQueue::setDefaultConfig({});
    }

    // Call this before recordStar(): VoiceRecorder creates its input when recording starts, so a
    // later change of the default comes too late.
    void useWav(const std::vector<int16_t>& samples) {
        writeWav(docs + "/mic.wav", samples, 8000, 1);
        platform::AudioInput::setDefaultConfig({platform::AudioSourceKind::Wav, docs + "/mic.wav"});
    }
    // Returns at once when over is already above 0. A test that waits for a second playback must
    // set over back to 0 first.
    bool waitForEnd() {
        return loop.loop().runUntil([this] { return delegate->over > 0; });
    }
    // Holds the samples of every play since the last resetAudioOutputTotals(), not just those of
    // the latest one.
    std::vector<int16_t> played() { return platform::audioOutputTotals().captured; }

    platform::TestLoop loop;
    platform::TestDataDir dir;
    platform::LogCapture log;
    std::shared_ptr<RecordAndPlayViewController> voice =
        RecordAndPlayViewController::sharedInstance();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::string docs;
    std::vector<std::string> posted;
};

// ------------------------------------------------------------------ recording

TEST_F(VoiceServiceTest, RecordingFromTheMicrophoneGivesAmrBase64AndLength) {
    useWav(tone(8000 * 4));
    voice->initRecord();
    EXPECT_EQ(voice->filePath(), docs + "/recording.lpcm");
    EXPECT_EQ(voice->recordBase64String(), "");
    voice->recordStar();
    // The count starts at 1, so a recording shorter than a second still has a length.
    EXPECT_EQ(voice->recordTime(), 1);
    loop.advance(milliseconds(2500));
    voice->recordStop();

    // 1 at the start plus a tick after each of the two full seconds in 2500 ms.
    EXPECT_EQ(voice->recordTime(), 3);
    EXPECT_TRUE(voice->timeBool());
    EXPECT_FALSE(voice->timer()->isValid());
    EXPECT_FALSE(voice->soundTimer()->isValid());
    EXPECT_EQ(readFile(voice->filePath()).size(), 2500u * 16);  // 8000 samples/s, 2 bytes
    // 20000 samples = 125 frames of 32 bytes behind the magic.
    std::vector<uint8_t> amr = readFile(voice->outPutFilePath());
    EXPECT_EQ(amr.size(), 6u + 125 * 32);
    // The name is 14 digits and ".amr" directly in the Documents folder. Dots in the folder's path
    // are escaped so that they match only themselves.
    EXPECT_TRUE(std::regex_match(
        voice->outPutFilePath(),
        std::regex(std::regex_replace(docs, std::regex("[.]"), "\\.") + "/\\d{14}\\.amr")))
        << voice->outPutFilePath();
    EXPECT_EQ(voice->recordBase64String(), platform::Base64::encode(amr));
    EXPECT_EQ(posted, std::vector<std::string>{"RECORDSTOP"});

    // The level timer has interval 0 and so ticks at the loop's minimum interval.
    EXPECT_EQ(voice->timer()->interval(), platform::RunLoop::kMinimumInterval);
    // One level for each millisecond of the 2500, which also shows that the timer ran for the
    // whole recording.
    EXPECT_EQ(delegate->levels.size(), 2500u);
    EXPECT_GT(delegate->levels.back(), 0.3);  // a tone of amplitude 12000: about 0.37
    EXPECT_LT(delegate->levels.back(), 0.4);
    EXPECT_TRUE(log.contains("linear===0.36"));
}

TEST_F(VoiceServiceTest, LengthCountsStartedSeconds) {
    useWav(tone(8000));
    struct Case {
        int ms;
        int32_t seconds;
    };
    // The limit lies at the full second: 999 ms still counts as 1 and 1000 ms already as 2, while
    // 2500 ms gives 3.
    for (Case c : {Case{400, 1}, Case{999, 1}, Case{1000, 2}, Case{2500, 3}}) {
        voice->initRecord();
        voice->recordStar();
        loop.advance(milliseconds(c.ms));
        voice->recordStop();
        EXPECT_EQ(voice->recordTime(), c.seconds) << c.ms;
        // A second timer left running would raise the count during this extra second.
        loop.advance(seconds(1));
        EXPECT_EQ(voice->recordTime(), c.seconds) << "timers stopped";
    }
}

TEST_F(VoiceServiceTest, SilenceGivesTheLowestLevel) {
    // 800 zero samples are 100 ms, more than the 20 ms recorded. VoiceRecorder reports a peak of 0
    // as kSilence, because the logarithm of 0 is not finite.
    useWav(std::vector<int16_t>(800, 0));
    voice->initRecord();
    voice->recordStar();
    loop.advance(milliseconds(20));
    voice->recordStop();
    ASSERT_EQ(delegate->levels.size(), 20u);
    EXPECT_LT(delegate->levels.back(), 1e-7);
}

// Both recordings fall within 400 ms, so a file name made from the time in seconds alone could be
// the same for both.
TEST_F(VoiceServiceTest, TwoRecordingsWithinOneSecondKeepBothFiles) {
    useWav(tone(8000));
    voice->initRecord();
    voice->recordStar();
    loop.advance(milliseconds(100));
    voice->recordStop();
    std::string first = voice->outPutFilePath();
    std::vector<uint8_t> firstAmr = readFile(first);
    // No second initRecord() here: the controller must be able to record again straight after a
    // stop.
    voice->recordStar();
    loop.advance(milliseconds(300));
    voice->recordStop();
    EXPECT_NE(voice->outPutFilePath(), first);
    EXPECT_EQ(readFile(first), firstAmr);
    // 100 ms are 800 samples, 5 frames and 166 bytes; the longer second recording must give a
    // larger file.
    EXPECT_GT(readFile(voice->outPutFilePath()).size(), firstAmr.size());
}

TEST_F(VoiceServiceTest, ASecondStartReplacesTheTimers) {
    useWav(tone(8000));
    voice->initRecord();
    voice->recordStar();
    // Keeps the first timer alive, so that its state can be checked after the controller has
    // replaced it.
    auto firstLevelTimer = voice->timer();
    loop.advance(milliseconds(10));
    voice->recordStar();
    EXPECT_FALSE(firstLevelTimer->isValid());
    loop.advance(milliseconds(1500));
    voice->recordStop();
    // 1 plus one tick in 1500 ms. A counter left over from the first start would tick as well, 990
    // ms after the second start, and make it 3.
    EXPECT_EQ(voice->recordTime(), 2);
    size_t levels = delegate->levels.size();
    loop.advance(seconds(2));
    EXPECT_EQ(delegate->levels.size(), levels);
}

TEST_F(VoiceServiceTest, StopWithoutARecordingConvertsWhatTheRecordingFileHolds) {
    voice->initRecord();
    // 640 bytes are 320 samples or 2 frames, so the AMR file has 6 bytes of magic and 2 * 32 bytes
    // of frames: 70.
    writeFile(voice->filePath(), std::vector<uint8_t>(640));
    voice->recordStop();
    EXPECT_EQ(readFile(voice->outPutFilePath()).size(), 70u);
    EXPECT_EQ(platform::Base64::decode(voice->recordBase64String())->size(), 70u);
}

TEST_F(VoiceServiceTest, RecordingIndicatorSitsOnTheKeyWindowAndShowsWhileRecording) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
    // The window has to be the key window before initRecord(), which attaches the indicator to it.
    window->makeKeyAndVisible();
    auto indicator = std::make_shared<platform::View>(platform::Rect(30, 30, 120, 40));
    voice->setRecordView(indicator);
    useWav(tone(800));
    voice->initRecord();
    EXPECT_EQ(indicator->superview().get(), window.get());
    EXPECT_TRUE(indicator->isHidden());
    // The controller moves the view from its own origin (30, 30) to the left edge near the bottom
    // of the screen, and keeps its width.
    EXPECT_EQ(indicator->frame().x(), 0);
    EXPECT_EQ(indicator->frame().y(), platform::Screen::main().bounds().size.height - 57.5);
    EXPECT_EQ(indicator->frame().width(), 120);
    voice->recordStar();
    EXPECT_FALSE(indicator->isHidden());
    loop.advance(milliseconds(5));
    voice->recordStop();
    EXPECT_TRUE(indicator->isHidden());
    // Detaches the view from the window; TearDown only takes it away from the controller.
    indicator->removeFromSuperview();
}

// The conversion lets waiting events run; a start, stop or play they ask for does not
// start another recording or conversion meanwhile (a play runs afterwards).
TEST_F(VoiceServiceTest, EventsDuringTheConversionStartNoRecordingAndPlayAfterwards) {
    useWav(tone(8000 * 3));
    platform::Bytes amr = amrOfTone(dir.path(), 5);
    voice->initRecord();
    voice->recordStar();
    loop.advance(seconds(2));
    std::vector<bool> converting;
    // Posted but not yet run: the block gets its turn inside recordStop() below, while the
    // conversion lets the loop work. That is why it may capture locals by reference.
    loop.loop().post([&] {
        converting.push_back(voice->isConverting());
        voice->recordStar();
        voice->recordStop();
        voice->playBase64File(platform::Base64::encode(amr));
        // Expected to be false, since the play is only noted here and starts when the conversion
        // is over.
        converting.push_back(voice->isPlaying());
    });
    voice->recordStop();
    EXPECT_EQ(converting, (std::vector<bool>{true, false}));
    // Still 1 plus two full seconds; a nested recordStar() that took effect would have set the
    // count back to 1.
    EXPECT_EQ(voice->recordTime(), 3);
    EXPECT_FALSE(voice->timer()->isValid());
    EXPECT_FALSE(voice->soundTimer()->isValid());
    // Two seconds are 16000 samples, or 100 frames, so the nested calls neither cut nor replaced
    // the recording.
    EXPECT_EQ(readFile(voice->outPutFilePath()).size(), 6u + 100 * 32);
    EXPECT_EQ(posted, std::vector<std::string>{"RECORDSTOP"});
    EXPECT_TRUE(voice->isPlaying()) << "the play asked for during the conversion";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(played().size(), 5u * 160);
}

// ------------------------------------------------------------------ playback

TEST_F(VoiceServiceTest, Base64TextPlaysIntoTheSinkAndAnnouncesTheEnd) {
    platform::Bytes amr = amrOfTone(dir.path(), 25);
    voice->playBase64File(platform::Base64::encode(amr));
    EXPECT_TRUE(voice->isPlaying());
    // The decoded text goes to base64.amr first and is converted from there to desend.amr.
    EXPECT_EQ(readFile(docs + "/base64.amr"), amr);
    EXPECT_EQ(voice->playPath(), docs + "/desend.amr");
    // Despite its ending, desend.amr holds CAF data: the header, then 320 bytes of PCM for each
    // frame.
    EXPECT_EQ(readFile(voice->playPath()).size(), kCafHeaderSize + 25 * 320);
    ASSERT_TRUE(waitForEnd());
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(delegate->over, 1);
    EXPECT_EQ(posted, (std::vector<std::string>{"voice_over_", "voiceOver_"}));
    EXPECT_TRUE(log.contains("播放完成"));

    std::vector<uint8_t> caf = readFile(voice->playPath());
    std::vector<int16_t> decoded((caf.size() - kCafHeaderSize) / 2);
    std::memcpy(decoded.data(), caf.data() + kCafHeaderSize, decoded.size() * 2);
    // VoicePlayer clamps the gain to 1.0, so the samples are not scaled and can be compared
    // exactly.
    EXPECT_EQ(played(), decoded) << "volume 100 plays the samples unchanged";
    // Guards against two equal but silent buffers. The range skips the first 100 ms and ends at
    // sample 3800 of 4000.
    EXPECT_GT(rms(decoded.data() + 800, 3000), 4000);
}

TEST_F(VoiceServiceTest, DataAndLocalFilesPlayToo) {
    platform::Bytes amr = amrOfTone(dir.path(), 4);
    voice->playerStartWithData(amr);
    EXPECT_EQ(readFile(docs + "/base64.amr"), amr);
    ASSERT_TRUE(waitForEnd());

    // A local name or path plays the file of that name in the Documents folder.
    writeFile(docs + "/123.amr", amrOfTone(dir.path(), 2));
    // All three reduce to 123.amr: the second is cut after its last "/", the third after its last
    // ":".
    for (std::string path : {"123.amr", "/elsewhere/123.amr", "x:123.amr"}) {
        delegate->over = 0;
        platform::resetAudioOutputTotals();
        voice->playerStart(path);
        EXPECT_TRUE(voice->isPlaying()) << path;
        ASSERT_TRUE(waitForEnd()) << path;
        EXPECT_EQ(played().size(), 2u * 160) << path;
    }
}

TEST_F(VoiceServiceTest, NothingPlayableIsNotPlaying) {
    // A good play comes first, so that base64.amr and a player are left behind which the failing
    // calls could wrongly use again.
    platform::Bytes amr = amrOfTone(dir.path(), 3);
    voice->playerStartWithData(amr);
    ASSERT_TRUE(waitForEnd());
    delegate->over = 0;
    platform::resetAudioOutputTotals();

    ::testing::internal::CaptureStderr();
    voice->playerStartWithData({'n', 'o', 't', ' ', 'a', 'm', 'r'});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid magic number: "), std::string::npos);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(voice->playerAudio(), nullptr);

    // Text that is not Base64 plays nothing (not the last "base64.amr" either).
    voice->playBase64File("not base64 !");
    EXPECT_FALSE(voice->isPlaying());
    // fileNameOfPath() turns ".." into an empty name, while the next call gives a usable name that
    // no file has.
    voice->playerStart("..");
    voice->playerStart("nosuchfile.amr");
    EXPECT_FALSE(voice->isPlaying());
    // Gives a wrongly posted end the chance to arrive before the counters are checked.
    loop.runUntilIdle();
    EXPECT_EQ(delegate->over, 0);
    EXPECT_TRUE(played().empty());
}

TEST_F(VoiceServiceTest, StopEndsPlaybackWithoutAnEndMessage) {
    platform::AudioOutputQueue::setDefaultConfig(
        {platform::AudioSinkKind::WavManual, "", 1.0, true});
    // 50 frames are one second of voice, and the playback must still be under way when
    // playerStop() is called.
    voice->playerStartWithData(amrOfTone(dir.path(), 50));
    EXPECT_TRUE(voice->isPlaying());
    voice->playerStop();
    EXPECT_FALSE(voice->isPlaying());
    // An end already waiting in the loop would be delivered here; VoicePlayer drops it because
    // stop() changes the generation.
    loop.runUntilIdle();
    EXPECT_EQ(delegate->over, 0);
    EXPECT_TRUE(posted.empty());
}

TEST_F(VoiceServiceTest, ANewPlayStopsTheCurrentOne) {
    platform::AudioOutputQueue::setDefaultConfig(
        {platform::AudioSinkKind::WavManual, "", 1.0, true});
    voice->playerStartWithData(amrOfTone(dir.path(), 50));
    // Holding the first player keeps its memory in use, so the comparison of pointers below cannot
    // be fooled by a reused address.
    auto first = voice->playerAudio();
    platform::AudioOutputQueue::setDefaultConfig(
        {platform::AudioSinkKind::WavUnpaced, "", 1.0, true});
    voice->playerStartWithData(amrOfTone(dir.path(), 2));
    EXPECT_FALSE(first->isPlaying());
    EXPECT_NE(voice->playerAudio(), first);
    ASSERT_TRUE(waitForEnd());
    // Just the second playback announces its end; the one that was replaced stays silent.
    EXPECT_EQ(delegate->over, 1);
}

TEST_F(VoiceServiceTest, PlayerRefusesDataThatIsNoDecodedVoiceFile) {
    std::vector<uint8_t> good(kCafHeaderSize + 4);
    // An AMR file of the magic alone converts to a CAF file with no samples, which create() still
    // accepts.
    writeFile(docs + "/a.amr", {'#', '!', 'A', 'M', 'R', '\n'});
    ASSERT_EQ(ConvertAmrFileToCaf(docs + "/a.amr", docs + "/a.caf"), 0);
    good = readFile(docs + "/a.caf");
    EXPECT_NE(VoicePlayer::create(good), nullptr);
    EXPECT_EQ(VoicePlayer::create({}), nullptr);
    // The "desc" chunk ends at byte 52, so a cut at 60 leaves 8 bytes, too few for the 12 of
    // another chunk header.
    EXPECT_EQ(VoicePlayer::create(platform::Bytes(good.begin(), good.begin() + 60)), nullptr);
    platform::Bytes wrongFormat = good;
    // Byte 28 is the format id: 8 bytes of file header, 12 of chunk header and 8 of sample rate
    // come before it.
    std::memcpy(wrongFormat.data() + 28, "aac ", 4);
    EXPECT_EQ(VoicePlayer::create(wrongFormat), nullptr);
    platform::Bytes hugeChunk = good;
    std::memset(hugeChunk.data() + 56, 0xff, 8);  // the "free" chunk runs past the end
    EXPECT_EQ(VoicePlayer::create(hugeChunk), nullptr);
}

// ------------------------------------------------------------------ download

TEST_F(VoiceServiceTest, AVoiceAddressIsFetchedOnceIntoAFileNamedByItsHash) {
    VoiceServer server(amrOfTone(dir.path(), 6));
    const std::string url = server.url("123.amr");
    // The whole address is hashed, so two addresses that end in the same name get different files.
    const std::string local = docs + "/" + platform::Crypto::sha1Hex(url) + ".amr";
    voice->playerStart(url);
    ASSERT_TRUE(waitForEnd());
    // The end of playback and the end of the download are separate conditions, so the second is
    // awaited as well.
    EXPECT_TRUE(
        loop.loop().runUntil([] { return RecordAndPlayViewController::pendingDownloads() == 0; }));
    EXPECT_EQ(server.hits.load(), 1);
    EXPECT_TRUE(platform::Files::exists(local));
    EXPECT_FALSE(platform::Files::exists(docs + "/123.amr"));
    EXPECT_EQ(played().size(), 6u * 160);

    // The second play uses the local copy without a request.
    delegate->over = 0;
    voice->playerStart(url);
    // With a local copy the play starts within the call; a download would leave isPlaying() false
    // at this point.
    EXPECT_TRUE(voice->isPlaying());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(server.hits.load(), 1);
    EXPECT_EQ(RecordAndPlayViewController::pendingDownloads(), 0);
}

TEST_F(VoiceServiceTest, AnAddressCannotChooseOrOverwriteADocumentsFile) {
    VoiceServer server(amrOfTone(dir.path(), 2));
    std::vector<uint8_t> mine = {'m', 'i', 'n', 'e'};
    // The address ends in the name of a file that already exists in the Documents folder, the one
    // recordings go to.
    writeFile(docs + "/recording.lpcm", mine);
    voice->playerStart(server.url("recording.lpcm"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(readFile(docs + "/recording.lpcm"), mine);
    // The request shows that the address was really fetched, not answered from the local file of
    // the same name.
    EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(VoiceServiceTest, AFailedDownloadEndsSilently) {
    VoiceServer server(amrOfTone(dir.path(), 2));
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/v/gone.amr";
    // Covers both kinds of failure: a server that answers 404 and a connection that is refused.
    for (const std::string& url : {server.url("missing.amr"), refused}) {
        voice->playerStart(url);
        EXPECT_FALSE(voice->isPlaying());
        ASSERT_TRUE(loop.loop().runUntil(
            [] { return RecordAndPlayViewController::pendingDownloads() == 0; }));
        loop.runUntilIdle();
        EXPECT_FALSE(voice->isPlaying()) << url;
        // A file left here would pass for the local copy on the next play, and the address would
        // not be fetched again.
        EXPECT_FALSE(platform::Files::exists(docs + "/" + platform::Crypto::sha1Hex(url) + ".amr"))
            << url;
    }
    // Just the 404 request reached the server; the refused address has another port.
    EXPECT_EQ(server.hits.load(), 1);
    EXPECT_EQ(delegate->over, 0);
    EXPECT_TRUE(played().empty());
}

}  // namespace
