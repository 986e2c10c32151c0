// The track file: exact round trips, and damaged files refused in one line.
#include "detect/track_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vantrel {
namespace {

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<TrackFrame> RandomStates(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-50.0f, 4000.0f);
    std::vector<TrackFrame> frames(6);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        TrackFrame& f = frames[n];
        // Counts of frame n's state lie in 0..n + 1.
        const auto count = [&random, n] { return static_cast<std::int32_t>(random() % (n + 2)); };
        f.nextId = static_cast<std::int32_t>(random() % 1000);
        f.steps = count();
        const int tracks = static_cast<int>(random() % 5);
        for (int k = 0; k < tracks; ++k) {
            Track t;
            t.id = static_cast<std::int32_t>(random() % 1000) - 1;
            t.status = static_cast<TrackStatus>(random() % 3);
            t.age = count();
            t.streak = count();
            t.misses = count();
            t.cx = coordinate(random);
            t.cy = coordinate(random) / 3.0f;
            t.vx = coordinate(random) / 7.0f - 100.0f;
            t.vy = 1e-7f * coordinate(random);
            t.left = coordinate(random);
            t.top = coordinate(random);
            t.right = t.left + 0.1f;
            t.bottom = t.top + 1e6f;
            t.area = static_cast<std::int32_t>(random() % 4000);
            t.blob = static_cast<std::int32_t>(random() % 64) - 1;
            t.newborn = static_cast<std::uint8_t>(random() % 2);
            // The fields only some tracking rules keep: absent, or any of them set.
            if (random() % 2 == 0) {
                t.speed = std::fabs(coordinate(random) / 11.0f);
                t.red = random() % 3 == 0 ? 0.0f : std::fabs(coordinate(random) / 16.0f);
                t.blue = 255.0f;
            }
            f.tracks.push_back(t);
        }
    }
    return frames;
}

TEST(TrackFile, ReadsBackEveryBit) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const std::vector<TrackFrame> frames = RandomStates(seed);
        TrackFileHeader header{1920, 1080, 0x0123456789ABCDEFull + seed};
        TrackFileHeader read;
        std::vector<TrackFrame> back;
        ASSERT_EQ(ReadTrackFile(WriteTrackFile(header, frames), read, back), "");
        EXPECT_EQ(read.width, 1920);
        EXPECT_EQ(read.height, 1080);
        EXPECT_EQ(read.settingsKey, header.settingsKey);
        ASSERT_EQ(back.size(), frames.size());
        for (std::size_t n = 0; n < frames.size(); ++n) {
            EXPECT_EQ(back[n].nextId, frames[n].nextId);
            EXPECT_EQ(back[n].steps, frames[n].steps);
            ASSERT_EQ(back[n].tracks.size(), frames[n].tracks.size());
            for (std::size_t k = 0; k < frames[n].tracks.size(); ++k) {
                const Track& a = frames[n].tracks[k];
                const Track& b = back[n].tracks[k];
                EXPECT_EQ(a.id, b.id);
                EXPECT_EQ(a.status, b.status);
                EXPECT_EQ(a.age, b.age);
                EXPECT_EQ(a.streak, b.streak);
                EXPECT_EQ(a.misses, b.misses);
                EXPECT_EQ(a.area, b.area);
                EXPECT_EQ(a.blob, b.blob);
                EXPECT_EQ(a.newborn, b.newborn);
                for (auto [x, y] : {std::pair{a.cx, b.cx},
                                    {a.cy, b.cy},
                                    {a.vx, b.vx},
                                    {a.vy, b.vy},
                                    {a.left, b.left},
                                    {a.top, b.top},
                                    {a.right, b.right},
                                    {a.bottom, b.bottom},
                                    {a.speed, b.speed},
                                    {a.red, b.red},
                                    {a.green, b.green},
                                    {a.blue, b.blue}}) {
                    EXPECT_TRUE(SameBits(x, y)) << x << " read back as " << y;
                }
            }
        }
    }
}

// The header's frame rate is optional: a file without one (as written
// before it was recorded) reads with none, and every written rate reads
// back as written; decimals are taken as written.
TEST(TrackFile, FrameRateIsOptionalAndReadsBack) {
    const std::vector<TrackFrame> frames = RandomStates(5);
    const std::string old = WriteTrackFile(TrackFileHeader{64, 48, 7}, frames);
    EXPECT_EQ(old.find("rate"), std::string::npos);
    TrackFileHeader read;
    std::vector<TrackFrame> back;
    ASSERT_EQ(ReadTrackFile(old, read, back), "");
    EXPECT_FALSE(read.HasRate());
    EXPECT_EQ(back.size(), frames.size());

    struct Case {
        std::int32_t num, den;
        const char* text;
    };
    for (const Case& c :
         {Case{30, 1, "\"rate\":\"30\"}"}, Case{30000, 1001, "\"rate\":\"30000/1001\"}"},
          Case{25, 2, "\"rate\":\"25/2\"}"}}) {
        const std::string text = WriteTrackFile(TrackFileHeader{64, 48, 7, c.num, c.den}, frames);
        EXPECT_NE(text.substr(0, text.find('\n')).find(c.text), std::string::npos) << text;
        ASSERT_EQ(ReadTrackFile(text, read, back), "");
        EXPECT_EQ(read.rateNum, c.num);
        EXPECT_EQ(read.rateDen, c.den);
    }
    const std::string head =
        "{\"format\":\"vantrel-tracks\",\"version\":1,\"width\":1,\"height\":1,\"frames\":0,"
        "\"settings\":\"0000000000000000\",\"rate\":";
    ASSERT_EQ(ReadTrackFile(head + "\"29.97\"}\n", read, back), "");
    EXPECT_EQ(read.rateNum, 2997);
    EXPECT_EQ(read.rateDen, 100);
    ASSERT_EQ(ReadTrackFile(head + "\"60/2\"}\n", read, back), "");
    EXPECT_EQ(read.rateNum, 30);
    EXPECT_EQ(read.rateDen, 1);
    for (const char* bad :
         {"\"0\"", "\"30/0\"", "\"-30\"", "\"30fps\"", "\"\"", "\"1.\"", "\"9999999999\"", "30"}) {
        EXPECT_EQ(ReadTrackFile(head + bad + "}\n", read, back).rfind("line 1: a damaged", 0), 0u)
            << bad;
    }
}

// The pixel aspect ratio (when not square) and a sequence's first file
// number follow the rate, each optional, in that order, and read back; out
// of order, out of range or damaged they are refused on line 1.
TEST(TrackFile, AspectAndFirstNumberAreOptionalAndReadBack) {
    const std::vector<TrackFrame> frames = RandomStates(2);
    struct Case {
        std::int32_t aspectNum, aspectDen;
        bool hasFirst;
        std::int64_t first;
        const char* text;  // the header's end
    };
    for (const Case& c : {Case{1, 1, false, 0, "\"rate\":\"25\"}"},
                          Case{2, 1, false, 0, "\"rate\":\"25\",\"aspect\":\"2/1\"}"},
                          Case{1, 1, true, 0, "\"rate\":\"25\",\"first\":0}"},
                          Case{10, 11, true, 1001, "\"aspect\":\"10/11\",\"first\":1001}"}}) {
        TrackFileHeader header{64, 48, 7, 25, 1};
        header.aspectNum = c.aspectNum;
        header.aspectDen = c.aspectDen;
        header.hasFirstNumber = c.hasFirst;
        header.firstNumber = c.first;
        const std::string text = WriteTrackFile(header, frames);
        const std::string line = text.substr(0, text.find('\n'));
        EXPECT_EQ(line.substr(line.size() - std::strlen(c.text)), c.text) << line;
        TrackFileHeader read;
        std::vector<TrackFrame> back;
        ASSERT_EQ(ReadTrackFile(text, read, back), "");
        EXPECT_EQ(read.aspectNum, c.aspectNum);
        EXPECT_EQ(read.aspectDen, c.aspectDen);
        EXPECT_EQ(read.hasFirstNumber, c.hasFirst);
        EXPECT_EQ(read.firstNumber, c.first);
        EXPECT_EQ(back.size(), frames.size());
    }
    const std::string head =
        "{\"format\":\"vantrel-tracks\",\"version\":1,\"width\":1,\"height\":1,\"frames\":0,"
        "\"settings\":\"0000000000000000\"";
    TrackFileHeader read;
    std::vector<TrackFrame> back;
    ASSERT_EQ(ReadTrackFile(head + ",\"first\":7}\n", read, back), "");
    EXPECT_FALSE(read.HasRate());
    EXPECT_EQ(read.firstNumber, 7);
    for (const char* bad : {",\"first\":1,\"aspect\":\"2/1\"}", ",\"first\":-1}",
                            ",\"first\":1073741825}", ",\"aspect\":\"0/1\"}", ",\"aspect\":2}",
                            ",\"first\":1,\"rate\":\"25\"}", ",\"first\":1,\"first\":2}",
                            ",\"other\":1}"}) {
        EXPECT_EQ(ReadTrackFile(head + bad + "\n", read, back).rfind("line 1: ", 0), 0u) << bad;
    }
}

TEST(TrackFile, DamagedFilesAreRefusedWithTheirLine) {
    const std::vector<TrackFrame> frames = RandomStates(3);
    const std::string good = WriteTrackFile(TrackFileHeader{64, 48, 7}, frames);
    const std::string firstFrame = good.substr(good.find('\n') + 1);
    struct Case {
        const char* name;
        std::string text;
        const char* problem;  // start of the message
    };
    const Case cases[] = {
        {"empty", "", "line 1: not a Vantrel track file"},
        {"other json", "{\"a\":1}\n", "line 1: not a Vantrel track file"},
        {"newer version",
         "{\"format\":\"vantrel-tracks\",\"version\":9,\"width\":1,\"height\":1,\"frames\":0,"
         "\"settings\":\"0000000000000000\"}\n",
         "line 1: a track file version"},
        {"truncated", good.substr(0, good.size() / 2), "line "},
        {"header frame count too large",
         "{\"format\":\"vantrel-tracks\",\"version\":1,\"width\":1,\"height\":1,"
         "\"frames\":2147483647,\"settings\":\"0000000000000000\"}\n",
         "line 1: the frame count out of range (0 to 1073741824)"},
        {"frames missing their header", firstFrame, "line 1: not a Vantrel track file"},
        {"trailing lines", good + "{\"frame\":6}\n", "line 8: more lines"},
        {"zero width",
         "{\"format\":\"vantrel-tracks\",\"version\":1,\"width\":0,\"height\":1,\"frames\":0,"
         "\"settings\":\"0000000000000000\"}\n",
         "line 1: a damaged header"},
    };
    for (const Case& c : cases) {
        TrackFileHeader header;
        std::vector<TrackFrame> back;
        const std::string problem = ReadTrackFile(c.text, header, back);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
    }
}

// Each number of a frame's line is read within its stated range, the ends
// included: the line reader (what the plug-in reads its host's states
// with) takes the largest value and refuses the next one, and every
// float that is not a finite decimal.
TEST(TrackFile, NumbersAreReadWithinTheirRanges) {
    // Frame 3 of a clip of 100x40 frames: counts 0..4, coordinates within
    // 65536 x 100, area within 108 x 48.
    const auto line = [](const std::string& steps, const std::string& age, const std::string& cx,
                         const std::string& area, const std::string& look) {
        return "{\"frame\":3,\"steps\":" + steps +
               ",\"nextId\":2,\"tracks\":[{\"id\":1,\"state\":\"confirmed\",\"age\":" + age +
               ",\"streak\":1,\"misses\":0,\"cx\":" + cx +
               ",\"cy\":2,\"vx\":0,\"vy\":0,\"box\":[0,0,4,4],\"area\":" + area +
               ",\"blob\":0,\"newborn\":0" + look + "}]}";
    };
    struct Case {
        const char* name;
        std::string text;
        const char* problem;  // "" when it is read
    };
    const Case cases[] = {
        {"largest values", line("4", "4", "6553600", "5184", ",\"look\":[6553600,255,0,1e-45]"),
         ""},
        {"smallest values", line("0", "0", "-6553600", "0", ""), ""},
        {"steps above the frame's number plus one", line("5", "0", "1", "1", ""),
         "the frame's steps out of range (0 to 4)"},
        {"age above it", line("4", "5", "1", "1", ""), "a track's age out of range (0 to 4)"},
        {"age at the int32 limit", line("4", "2147483647", "1", "1", ""),
         "a track's age out of range"},
        {"age beyond 64 bits", line("4", "99999999999999999999", "1", "1", ""),
         "a track's age not a whole number"},
        {"area beyond the frame", line("4", "0", "1", "5185", ""), "a track's area out of range"},
        {"cx beyond the bound", line("4", "0", "6553601", "1", ""), "a track's cx beyond"},
        {"cx 1e38", line("4", "0", "1e38", "1", ""), "a track's cx beyond"},
        {"cx beyond float", line("4", "0", "1e39", "1", ""), "a track's cx not a finite"},
        {"cx inf", line("4", "0", "inf", "1", ""), "a track's cx not a finite"},
        {"cx nan", line("4", "0", "nan", "1", ""), "a track's cx not a finite"},
        {"cx hex float", line("4", "0", "0x1p3", "1", ""), "a track's cx not a finite"},
        {"cx leading dot", line("4", "0", ".5", "1", ""), "a track's cx not a finite"},
        {"negative speed", line("4", "0", "1", "1", ",\"look\":[-1,0,0,0]"),
         "a track's speed negative"},
        {"colour above 255", line("4", "0", "1", "1", ",\"look\":[0,255.5,0,0]"),
         "a track's colour out of range (0 to 255)"},
    };
    for (const Case& c : cases) {
        std::int32_t index = -1;
        TrackFrame frame;
        const std::string problem = ReadTrackFrameLine(c.text, 100, 40, index, frame);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.name << ": " << problem;
        if (c.problem[0] == 0) EXPECT_EQ(problem, "") << c.name;
    }
}

}  // namespace
}  // namespace vantrel
