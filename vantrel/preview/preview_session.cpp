// Sections:
//   Request numbers
//   Frame store
//   Rendering
//   Info, presets, command line
//   Routes

#include "vantrel/preview/preview_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "clip/frame_needs.h"
#include "core/choices.h"
#include "clip/lru_entries.h"
#include "core/hashing.h"
#include "detect/background_model.h"
#include "params/param_index.h"
#include "params/param_table.h"
#include "params/settings_key.h"
#include "vantrel/analysis/detection_pass.h"
#include "vantrel/common/cli_error.h"
#include "vantrel/common/install_paths.h"
#include "vantrel/common/shell_words.h"
#include "vantrel/effect/effect_settings.h"
#include "vantrel/effect/param_values.h"
#include "vantrel/effect/plugin_host.h"
#include "vantrel/media/clip.h"
#include "vantrel/media/frame_world.h"
#include "vantrel/media/image_io.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/preview/background_render.h"
#include "vantrel/preview/preview_page.h"
#include "vantrel/preview/request_body.h"
#include "vantrel/render/memory_budget.h"

namespace vantrel::cli {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A cache slot: a shared value and the bytes it holds.
template <typename Value>
struct LruSlot {
    std::shared_ptr<const Value> value;
    std::size_t bytes = 0;
};

// A least-recently-used map of shared values with a byte budget, on the
// project's one LRU bookkeeping (clip/lru_entries.h).
template <typename Key, typename Value>
class LruCache : private LruEntries<Key, LruSlot<Value>> {
    using Base = LruEntries<Key, LruSlot<Value>>;

public:
    explicit LruCache(std::int64_t budget) : budget_(static_cast<std::size_t>(budget)) {}

    std::shared_ptr<const Value> Find(const Key& key) {
        const auto it = Base::entries_.find(key);
        if (it == Base::entries_.end()) return nullptr;
        Base::Touch(key);
        return it->second.value;
    }

    // Keeps the value within the budget, the least recently used going
    // first; a value larger than the whole budget is not kept at all.
    void Put(const Key& key, std::shared_ptr<const Value> value, std::int64_t bytes) {
        Base::Drop(key);
        const auto held = static_cast<std::size_t>(bytes);
        if (held > budget_) return;
        Base::entries_[key] = LruSlot<Value>{std::move(value), held};
        Base::bytes_ += held;
        Base::Touch(key);
        while (Base::bytes_ > budget_ && Base::recency_.size() > 1) {
            Base::Drop(Base::recency_.back());
        }
    }

private:
    std::size_t budget_;
};

std::uint64_t Fnv1a(const std::string& text) {
    return Fnv1a64Bytes(kFnv64OffsetBasis, text.data(), text.size());
}

std::string ValueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    return value.dump();
}

// Names chosen on the page: a plain file name, no folders, no hidden files:
// a letter or digit, then letters, digits and the characters of `others`.
bool PlainName(const std::string& name, std::size_t maxLength, const char* others) {
    if (name.empty() || name.size() > maxLength || name.find("..") != std::string::npos) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (std::isalnum(c) && c < 0x80) continue;
        if (i == 0 || c == 0 || !std::strchr(others, c)) return false;
    }
    return true;
}

// A float as the shortest decimal that reads back as it (0.1, not 0.100000001).
double ShortestNumber(float value) {
    return std::strtod(FloatText(value).c_str(), nullptr);
}

// True when preset holds key with this value (a checked lookup: a key it
// lacks differs).
bool SameValue(const nlohmann::ordered_json& preset, const std::string& key,
               const nlohmann::ordered_json& value) {
    const auto found = preset.find(key);
    return found != preset.end() && *found == value;
}

// A file name as a shell word the renderer takes as a file: a name that
// starts with '-' is written ./-name, so that pasted it is never an option.
std::string PathWord(const std::string& path) {
    return ShellWord(!path.empty() && path[0] == '-' ? "./" + path : path);
}

// The folder temporaries go into: $TMPDIR when it names a folder, else /tmp.
fs::path TemporaryFolder() {
    std::error_code ec;
    const fs::path folder = fs::temp_directory_path(ec);
    return ec || folder.empty() ? fs::path("/tmp") : folder;
}

// A render stopped because a newer request of its page came: answered 204.
struct Overtaken {};

// A frame the memory limit cannot hold: answered 507 with its message.
struct FrameTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

HttpResponse JsonResponse(const nlohmann::json& body) {
    HttpResponse response;
    response.body = body.dump();
    return response;
}

}  // namespace

// ---------------------------------------------------------------- Request numbers

// The newest frame request of each page (its "tab", any short name), so
// that a second page never makes the first one's requests stale. A page
// counts its requests from 1; a number more than kWindow past its page's
// newest is refused and changes nothing, so no value (2^63 - 1) can make
// every later request look old. The pages least recently heard from are
// forgotten past kMaxPages.
class RequestCounters {
public:
    static constexpr std::uint64_t kWindow = 1u << 20;
    static constexpr std::size_t kMaxPages = 64;

    // Records request `number` of `page`; throws InputError when it lies
    // beyond the window.
    void Accept(const std::string& page, std::uint64_t number) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pages_.find(page);
        const std::uint64_t newest = it == pages_.end() ? 0 : it->second.newest;
        if (number > newest && number - newest > kWindow) {
            throw InputError("request " + std::to_string(number) + " is more than " +
                             std::to_string(kWindow) + " past the page's newest (" +
                             std::to_string(newest) + "); reload the page");
        }
        if (it == pages_.end()) {
            if (pages_.size() >= kMaxPages) Forget();
            it = pages_.emplace(page, Page{}).first;
        }
        it->second.newest = std::max(newest, number);
        it->second.heard = ++clock_;
    }

    // False once a newer request of the same page has been recorded.
    bool Newest(const std::string& page, std::uint64_t number) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = pages_.find(page);
        return it == pages_.end() || number >= it->second.newest;
    }

private:
    struct Page {
        std::uint64_t newest = 0;
        std::uint64_t heard = 0;
    };
    void Forget() {
        auto oldest = pages_.begin();
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            if (it->second.heard < oldest->second.heard) oldest = it;
        }
        pages_.erase(oldest);
    }
    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    std::uint64_t clock_ = 0;
};

// ---------------------------------------------------------------- Frame store

class FrameStore {
public:
    FrameStore(const PreviewOptions& options, std::int64_t budget)
        : options_(options), cache_(budget) {
        Open();
        info_ = source_->Info();
        count_.store(info_.frameCount);
    }

    const ClipInfo& Info() const { return info_; }
    // Frames in the clip: its recorded count until a read finds it shorter.
    std::int64_t Count() const { return count_.load(); }
    Depth RenderDepth() const { return depth_.load(); }

    // Decodes frames first..last in increasing order into the cache, so
    // that a render asking for its frame before the earlier ones does not
    // make the reader start over for each.
    void Prefetch(std::int64_t first, std::int64_t last) {
        for (std::int64_t i = std::max<std::int64_t>(0, first); i <= last; ++i) {
            if (!Get(i)) break;
        }
    }

    // The clip's frame `index` at the render depth, or null past its end.
    // The cache has a lock of its own, so a frame cached is served while
    // another thread decodes (the frames a step needs next, read ahead).
    std::shared_ptr<const Frame> Get(std::int64_t index) {
        if (index < 0 || index >= count_.load()) return nullptr;
        {
            std::lock_guard<std::mutex> lock(cacheMutex_);
            if (auto found = cache_.Find(index)) return found;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (index >= count_.load()) return nullptr;
        {
            std::lock_guard<std::mutex> cached(cacheMutex_);
            if (auto found = cache_.Find(index)) return found;
        }
        if (index < next_) Open();
        Frame frame;
        while (true) {
            if (!source_->Read(index, frame)) {
                // The clip is shorter than its estimate.
                count_.store(std::max<std::int64_t>(1, index));
                return nullptr;
            }
            break;
        }
        next_ = index + 1;
        if (frame.depth != depth_.load()) frame = ConvertDepth(frame, depth_.load());
        auto shared = std::make_shared<const Frame>(std::move(frame));
        std::lock_guard<std::mutex> cached(cacheMutex_);
        cache_.Put(index, shared, static_cast<std::int64_t>(shared->ByteSize()));
        return shared;
    }

private:
    void Open() {
        OpenedClip clip = OpenClip(options_.input, options_.command);
        source_ = std::move(clip.source);
        depth_.store(clip.depth);
        next_ = 0;
    }

    const PreviewOptions& options_;
    std::mutex mutex_;       // the reader
    std::mutex cacheMutex_;  // the cache (taken after the reader's, never before)
    std::unique_ptr<ClipSource> source_;
    ClipInfo info_;
    // Set by every opening of the clip (the same each time), read by the
    // info route and the memory check without the reader's lock.
    std::atomic<Depth> depth_{Depth::k8};
    std::int64_t next_ = 0;
    std::atomic<std::int64_t> count_{0};
    LruCache<std::int64_t, Frame> cache_;
};

// ---------------------------------------------------------------- Rendering

// The Clean Plate a look names: its path as resolved ("" for none), the
// image and its hash as detection reads it.
struct Plate {
    std::string path;
    std::shared_ptr<const Frame> image;
    std::uint64_t hash = 0;
};

// What the page's values ask for: the controls' values and the plate.
struct Look {
    ParamTable table;
    Plate plate;
};

constexpr std::size_t kPlatesKept = 2;

// History frames past which a frame request is answered with a draft first.
constexpr std::int64_t kDraftAfter = 24;

struct PreviewSession::Impl {
    PreviewOptions options;
    std::unique_ptr<PluginHost> plugin;
    std::unique_ptr<FrameStore> frames;
    std::unique_ptr<ParamTable> defaults;  // the plug-in's defaults
    nlohmann::ordered_json initialValues;  // defaults with the command line's presets and sets
    std::int64_t budget = 0;

    std::mutex renderMutex;  // one render at a time: the plug-in's values are shared
    std::map<std::uint64_t, std::int64_t> stepped;  // history key -> last frame rendered
    std::unique_ptr<LruCache<std::pair<std::uint64_t, std::int64_t>, PreviewFrame>> rendered;
    RequestCounters requests;

    // Rendering ahead while the page plays.
    std::mutex aheadMutex;
    std::condition_variable aheadWake;
    nlohmann::json aheadValues;
    std::int64_t aheadFrom = 0, aheadCount = 0;
    bool stopping = false;
    std::thread aheadThread;

    BackgroundRender background;

    // The Clean Plate: an image the page names by a path (relative to the
    // clip's folder; --plate's own is made absolute), read with --plate's
    // reader. At most kPlatesKept are kept, by path, size and time, so a
    // file replaced on disk is read again.
    std::string trackModeKey;  // Track Mode's "Group/Name", for drafts
    std::string plateKey;  // the layer's "Group/Name"; "" when the plug-in has none
    std::string initialPlate;
    std::mutex plateMutex;
    std::map<std::string, Plate> plates;
    std::shared_ptr<const Frame> plugged;  // the image the plug-in holds now (renderMutex)

    ParamTable TableOf(const nlohmann::json& values) const {
        return ApplyValues(*defaults, ValuesOnly(values));
    }

    // The values without the layers, which a ParamTable never holds.
    nlohmann::json ValuesOnly(const nlohmann::json& values) const {
        if (!values.is_object()) throw InputError("the values must be a JSON object");
        nlohmann::json kept = nlohmann::json::object();
        for (const auto& [key, value] : values.items()) {
            if (defaults->Find(key, "the page").def.param_type != PF_Param_LAYER) kept[key] = value;
        }
        return kept;
    }

    // The plate path the values give ("" for none); InputError for a layer
    // the session does not feed or a value that is not a path.
    std::string PlatePathOf(const nlohmann::json& values) const {
        std::string path;
        for (const auto& [key, value] : values.items()) {
            const ParamEntry& entry = defaults->Find(key, "the page");
            if (entry.def.param_type != PF_Param_LAYER) continue;
            if (entry.index != kParamCleanPlate) {
                throw InputError("the page: " + Quoted(key) + " is a layer the preview cannot feed");
            }
            if (value.is_null()) continue;
            if (!value.is_string()) {
                throw InputError("the page: " + Quoted(key) +
                                 " is an image's path (a string), or null for none");
            }
            path = value.get<std::string>();
        }
        return path;
    }

    std::string ResolvePlate(const std::string& given) const {
        if (given.empty()) return "";
        const fs::path path(given);
        return (path.is_absolute() ? path : ClipFolder() / path).lexically_normal().string();
    }

    fs::path ClipFolder() const {
        const fs::path folder = fs::path(options.input).parent_path();
        return folder.empty() ? fs::path(".") : folder;
    }

    // The plate the values name, read (or found among those kept); throws
    // InputError naming the file when it cannot be read as an image.
    Plate PlateOf(const nlohmann::json& values) {
        const std::string path = ResolvePlate(PlatePathOf(values));
        if (path.empty()) return Plate{};
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        const auto stamp = ec ? fs::file_time_type{} : fs::last_write_time(path, ec);
        const std::string key = path + "\n" + std::to_string(size) + "\n" +
                                std::to_string(stamp.time_since_epoch().count());
        std::lock_guard<std::mutex> lock(plateMutex);
        if (const auto found = plates.find(key); found != plates.end()) return found->second;
        Plate plate;
        plate.path = path;
        try {
            plate.image = ReadPlate(path);
        } catch (const InputError& e) {
            throw InputError(std::string("the Clean Plate: ") + e.what());
        }
        plate.hash = PlateHash(plate.image.get(), frames->RenderDepth());
        if (plates.size() >= kPlatesKept) plates.erase(plates.begin());
        plates.emplace(key, plate);
        return plate;
    }

    // The images in the clip's folder the Clean Plate may pick: plain
    // regular files of an image format, by name, at most kChoicesListed.
    nlohmann::ordered_json PlateChoices() const {
        static constexpr std::size_t kChoicesListed = 500;
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(ClipFolder(), ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.' || !it->is_regular_file(ec)) continue;
            try {
                CheckImageOutputName(name);
            } catch (const InputError&) {
                continue;
            }
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        const bool cut = names.size() > kChoicesListed;
        if (cut) names.resize(kChoicesListed);
        return {{"folder", ClipFolder().string()}, {"images", names}, {"cut", cut}};
    }

    Look LookOf(const nlohmann::json& values) {
        Look look{TableOf(values), {}};
        look.plate = PlateOf(values);
        return look;
    }

    // The frames before `index` the plug-in must still step through for it
    // under these settings (0 when the frame depends on none, or on none not
    // yet stepped), and whether persistent tracks alone make that history.
    struct History {
        std::int64_t framesToStep = 0;
        bool tracksOnly = false;
    };
    History HistoryOf(std::int64_t index, const Look& look) const {
        const ClipInfo& info = frames->Info();
        const RenderSettings settings =
            SettingsOfRequests(look.table, info.rate, info.width, info.height);
        if (!StepsHistory(settings, false, look.plate.image != nullptr)) return {};
        const auto it = stepped.find(TrackFileKey(settings, look.plate.hash));
        const std::int64_t at = it == stepped.end() ? -1 : it->second;
        const bool learns = UsesBackground(settings) && look.plate.image == nullptr;
        return {std::max<std::int64_t>(0, index - at - 1), !learns};
    }

    // Renders under renderMutex. `overtaken` is asked between the steps
    // through a long history: once it is true the render stops there
    // (throwing Overtaken), the steps made so far kept for the next one.
    std::shared_ptr<const PreviewFrame> RenderLocked(
        std::int64_t index, const Look& look,
        const std::function<bool()>& overtaken = [] { return false; }) {
        const ParamTable& table = look.table;
        const ClipInfo& info = frames->Info();
        const std::string canonical = table.ToPreset().dump() + "\nplate " + look.plate.path +
                                      " " + std::to_string(look.plate.hash);
        const auto key = std::make_pair(Fnv1a(canonical), index);
        if (auto found = rendered->Find(key)) return found;

        const RenderSettings settings =
            SettingsOfRequests(table, info.rate, info.width, info.height);
        // Refused before anything is decoded when one frame at a time with
        // these settings cannot fit the half of the limit the caches leave
        // (the program's own memory apart), rather than exceeding it.
        MemoryNeeds needs;
        needs.frameBytes =
            HeldFrameBytes(info.width, info.height, frames->RenderDepth(), info.depth);
        needs.pixels = static_cast<std::int64_t>(info.width) * info.height;
        needs.framesBack = FramesBackNeeded(settings);
        needs.wantedJobs = 1;
        const std::int64_t needed = OneFrameBytes(needs);
        if (needed > budget - budget / 2) {
            throw FrameTooLarge("frame " + std::to_string(index) + " (" +
                                std::to_string(info.width) + "x" + std::to_string(info.height) +
                                " " + DepthName(frames->RenderDepth()) + ") needs about " +
                                BytesText(needed) + " of memory to render, more than the " +
                                BytesText(budget - budget / 2) + " a render may take of the " +
                                "preview's limit of " + BytesText(budget) +
                                " (--memory; the rest holds its caches)");
        }
        plugin->SetValues(table.Values());
        if (plugged != look.plate.image) {
            plugin->SetPlate(look.plate.image);
            plugged = look.plate.image;
        }
        ClipTiming timing;
        timing.timeScale = static_cast<std::uint32_t>(info.rate.num);
        timing.timeStep = info.rate.den;
        const FrameGetter getter = [this](std::int64_t i) { return frames->Get(i); };

        // Frames that depend on the whole history are reached in steps, so
        // that one render checks out at most kHistoryStep earlier frames.
        const bool history = StepsHistory(settings, false, look.plate.image != nullptr);
        if (history) {
            const std::uint64_t historyKey = TrackFileKey(settings, look.plate.hash);
            auto it = stepped.find(historyKey);
            std::int64_t at = it == stepped.end() ? -1 : it->second;
            // While the plug-in steps through one run of frames, the next
            // run is decoded.
            std::future<void> ahead;
            if (index > at + kHistoryStep) frames->Prefetch(at, at + kHistoryStep);
            while (index > at + kHistoryStep) {
                if (overtaken()) throw Overtaken();
                const std::int64_t next = at + kHistoryStep;
                ahead = std::async(std::launch::async, [this, next] {
                    frames->Prefetch(next + 1, next + kHistoryStep);
                });
                at = next;
                // A step is for its state alone: nothing is drawn.
                FrameReport report;
                plugin->Render(at, timing, getter, RenderAsk::kReportOnly, &report);
                stepped[historyKey] = std::max(stepped[historyKey], at);
                ahead.get();
            }
            frames->Prefetch(std::max<std::int64_t>(0, at), index);
            stepped[historyKey] = std::max(at, index);
        } else {
            frames->Prefetch(index - FramesBackNeeded(settings), index);
        }
        const Clock::time_point start = Clock::now();
        FrameReport report;
        Frame output = plugin->Render(index, timing, getter, RenderAsk::kPixelsAndReport, &report);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        return Store(key.first, index, std::move(output), BlobCount(report), ms);
    }

    std::shared_ptr<const PreviewFrame> Store(std::uint64_t valuesHash, std::int64_t index,
                                              Frame output, int blobs, double ms) {
        auto frame = std::make_shared<PreviewFrame>();
        frame->index = index;
        frame->width = output.width;
        frame->height = output.height;
        frame->renderMs = ms;
        const Frame eight =
            output.depth == Depth::k8 ? std::move(output) : ConvertDepth(output, Depth::k8);
        frame->rgba.resize(static_cast<std::size_t>(eight.width) * eight.height * 4);
        const std::uint8_t* in = eight.pixels.data();
        std::uint8_t* out = frame->rgba.data();
        for (std::size_t p = 0, n = frame->rgba.size() / 4; p < n; ++p, in += 4, out += 4) {
            out[0] = in[1];
            out[1] = in[2];
            out[2] = in[3];
            out[3] = in[0];
        }
        frame->blobs = blobs;
        const std::int64_t bytes = static_cast<std::int64_t>(frame->rgba.size()) + 256;
        std::shared_ptr<const PreviewFrame> shared = std::move(frame);
        rendered->Put(std::make_pair(valuesHash, index), shared, bytes);
        return shared;
    }

    // The blobs the plug-in found in the frame it drew (every detection mode,
    // Background included): the blob list vantrel blobs gives for it.
    static int BlobCount(const FrameReport& report) {
        return static_cast<int>(report.detection.blobs.size());
    }

    void RenderAhead() {
        std::unique_lock<std::mutex> lock(aheadMutex);
        while (!stopping) {
            aheadWake.wait(lock, [this] { return stopping || aheadCount > 0; });
            if (stopping) break;
            const std::int64_t index = aheadFrom;
            const nlohmann::json values = aheadValues;
            ++aheadFrom;
            --aheadCount;
            lock.unlock();
            try {
                if (index < frames->Count()) {
                    const Look look = LookOf(values);
                    std::lock_guard<std::mutex> render(renderMutex);
                    RenderLocked(index, look);
                }
            } catch (const std::exception&) {
                // A frame rendered ahead that fails is rendered again when asked for.
            }
            lock.lock();
        }
    }
};

PreviewSession::PreviewSession(const PreviewOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.options = options;
    s.plugin = std::make_unique<PluginHost>(FindPlugin(options.command.plugin));
    s.defaults = std::make_unique<ParamTable>(s.plugin->Definitions());
    CommandOptions command = options.command;
    command.plate.clear();
    s.initialValues = BuildParams(*s.plugin, command, nullptr).ToPreset();
    for (const ParamEntry& e : s.defaults->Controls()) {
        if (e.def.param_type == PF_Param_LAYER && e.index == kParamCleanPlate) {
            s.plateKey = ParamTable::FullName(e);
        }
        if (e.index == kParamTrackMode) s.trackModeKey = ParamTable::FullName(e);
    }
    if (!options.command.plate.empty()) {
        if (s.plateKey.empty()) throw InputError("--plate: the plug-in has no Clean Plate layer");
        std::error_code ec;
        const fs::path absolute = fs::absolute(options.command.plate, ec);
        s.initialPlate = ec ? options.command.plate : absolute.lexically_normal().string();
    }
    s.budget = options.memory > 0 ? options.memory
                                  : std::min<std::int64_t>(DefaultMemoryLimit() / 4, 2ll << 30);
    // The caches hold half the limit (decoded frames three fifths of it,
    // rendered ones two), a render at work the other half.
    s.frames = std::make_unique<FrameStore>(s.options, s.budget / 2 * 3 / 5);
    s.rendered = std::make_unique<LruCache<std::pair<std::uint64_t, std::int64_t>, PreviewFrame>>(
        s.budget / 2 * 2 / 5);
    if (!s.initialPlate.empty()) {
        // Read now, so a bad image is refused before the page is served.
        s.PlateOf(nlohmann::json::object({{s.plateKey, s.initialPlate}}));
        s.initialValues[s.plateKey] = s.initialPlate;
    }
    s.aheadThread = std::thread([this] { impl_->RenderAhead(); });
}

PreviewSession::~PreviewSession() {
    {
        std::lock_guard<std::mutex> lock(impl_->aheadMutex);
        impl_->stopping = true;
    }
    impl_->aheadWake.notify_all();
    impl_->aheadThread.join();
}

std::shared_ptr<const PreviewFrame> PreviewSession::Render(std::int64_t index,
                                                           const nlohmann::json& values) {
    return Render(index, values, [] { return false; });
}

std::shared_ptr<const PreviewFrame> PreviewSession::Render(std::int64_t index,
                                                           const nlohmann::json& values,
                                                           const std::function<bool()>& stop) {
    const Look look = impl_->LookOf(values);
    const std::int64_t count = impl_->frames->Count();
    if (index < 0 || index >= count) {
        throw InputError("frame " + std::to_string(index) + " is not in the clip (0 to " +
                         std::to_string(count - 1) + ")");
    }
    std::lock_guard<std::mutex> lock(impl_->renderMutex);
    try {
        return impl_->RenderLocked(index, look, stop);
    } catch (const Overtaken&) {
        return nullptr;
    }
}

// ---------------------------------------------------------------- Info, presets, command line

nlohmann::ordered_json PreviewSession::Info() const {
    const Impl& s = *impl_;
    const ClipInfo& info = s.frames->Info();
    const nlohmann::ordered_json defaults = s.defaults->ToPreset();
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    std::map<std::string, std::size_t> groupAt;
    for (const ParamEntry& e : s.defaults->Controls()) {
        const std::string group = e.group.empty() ? "General" : e.group;
        if (!groupAt.count(group)) {
            groupAt[group] = groups.size();
            groups.push_back({{"name", group}, {"controls", nlohmann::ordered_json::array()}});
        }
        // The table's units, precision and descriptions; a plug-in of
        // another build (--plugin) may register rows this program lacks.
        static const ParamRow kNoRow{};
        const bool known =
            e.index < kParamCount &&
            std::string(kParamTable[static_cast<std::size_t>(e.index)].name) == e.name;
        const ParamRow& row = known ? kParamTable[static_cast<std::size_t>(e.index)] : kNoRow;
        const std::string key = ParamTable::FullName(e);
        nlohmann::ordered_json c;
        c["key"] = key;
        c["name"] = e.name;
        switch (e.def.param_type) {
            case PF_Param_POPUP:
                c["kind"] = "popup";
                c["choices"] = PopupChoices(e.def);
                break;
            case PF_Param_CHECKBOX:
                c["kind"] = "checkbox";
                break;
            case PF_Param_COLOR:
                c["kind"] = "color";
                break;
            case PF_Param_ANGLE:
                c["kind"] = "angle";
                break;
            case PF_Param_SLIDER:
                c["kind"] = "integer";
                break;
            case PF_Param_LAYER:
                // The Clean Plate takes an image's path; a layer the
                // session does not feed is listed with the reason.
                c["kind"] = "layer";
                if (e.index != kParamCleanPlate) {
                    c["unavailable"] = "the preview feeds the Clean Plate layer only";
                }
                break;
            default:
                c["kind"] = "float";
                break;
        }
        // Ranges as the plug-in registered them.
        if (e.def.param_type == PF_Param_FLOAT_SLIDER) {
            c["min"] = ShortestNumber(e.def.u.fs_d.valid_min);
            c["max"] = ShortestNumber(e.def.u.fs_d.valid_max);
            c["sliderMin"] = ShortestNumber(e.def.u.fs_d.slider_min);
            c["sliderMax"] = ShortestNumber(e.def.u.fs_d.slider_max);
            c["precision"] = known ? row.precision : e.def.u.fs_d.precision;
        } else if (e.def.param_type == PF_Param_SLIDER) {
            c["min"] = e.def.u.sd.valid_min;
            c["max"] = e.def.u.sd.valid_max;
            c["sliderMin"] = e.def.u.sd.slider_min;
            c["sliderMax"] = e.def.u.sd.slider_max;
            c["precision"] = 0;
        }
        if (row.unit[0] != 0) c["unit"] = row.unit;
        if (known && row.followsAreaUnits) {
            c["percent"] = {{"unit", row.percentUnit},
                            {"sliderMax", ShortestNumber(row.percentSliderMax)},
                            {"precision", row.percentPrecision}};
        }
        if (row.description[0] != 0) c["description"] = row.description;
        // Every listed control has its default; a layer has no value (null).
        const auto initial = defaults.find(key);
        c["default"] = initial != defaults.end() ? *initial : nlohmann::ordered_json();
        groups[groupAt[group]]["controls"].push_back(c);
    }
    // A control whose description names another popup and one of its
    // choices ("Detection Mode Color Key", "Track Mode Persistent") applies
    // only while that popup holds one of the choices named.
    std::vector<std::pair<std::string, std::vector<std::string>>> popups;
    for (const ParamEntry& e : s.defaults->Controls()) {
        if (e.def.param_type == PF_Param_POPUP) {
            popups.emplace_back(ParamTable::FullName(e), PopupChoices(e.def));
        }
    }
    for (auto& group : groups) {
        for (auto& c : group["controls"]) {
            const std::string description = c.value("description", std::string());
            nlohmann::ordered_json conditions = nlohmann::ordered_json::array();
            for (const auto& [key, choices] : popups) {
                if (key == c["key"]) continue;
                const std::string name = key.substr(key.find('/') + 1);
                nlohmann::ordered_json named = nlohmann::ordered_json::array();
                for (const std::string& choice : choices) {
                    const std::string phrase = name + " " + choice;
                    for (std::size_t at = description.find(phrase); at != std::string::npos;
                         at = description.find(phrase, at + 1)) {
                        const std::size_t end = at + phrase.size();
                        // Whole words only: "Track Mode Persistent", not "...Persistently".
                        if ((at == 0 || !std::isalnum(static_cast<unsigned char>(description[at - 1]))) &&
                            (end == description.size() ||
                             !std::isalnum(static_cast<unsigned char>(description[end])))) {
                            named.push_back(choice);
                            break;
                        }
                    }
                }
                if (!named.empty()) conditions.push_back({{"key", key}, {"choices", named}});
            }
            if (!conditions.empty()) c["appliesWhen"] = conditions;
        }
    }
    const char* kind = info.isDemo                         ? "demo"
                       : info.kind == MediaKind::kVideo    ? "video"
                       : info.kind == MediaKind::kSequence ? "sequence"
                                                           : "image";
    nlohmann::ordered_json clip = {{"input", s.options.input},
                                   {"kind", kind},
                                   {"width", info.width},
                                   {"height", info.height},
                                   {"frames", s.frames->Count()},
                                   {"countExact", info.countExact},
                                   {"rate", {info.rate.num, info.rate.den}},
                                   {"depth", DepthName(s.frames->RenderDepth())}};
    return {{"clip", clip},
            {"groups", groups},
            {"values", s.initialValues},
            {"defaults", defaults},
            {"presetsFolder", !s.options.presetsFolder.empty()},
            {"plateKey", s.plateKey},
            {"presetsPath", s.options.presetsFolder},
            {"memoryBytes", s.budget}};
}

std::string PreviewSession::PresetText(const nlohmann::json& values, bool all) const {
    const nlohmann::ordered_json preset = impl_->TableOf(values).ToPreset();
    if (all) return preset.dump(2) + "\n";
    const nlohmann::ordered_json defaults = impl_->defaults->ToPreset();
    nlohmann::ordered_json changed = nlohmann::ordered_json::object();
    for (const auto& [key, value] : preset.items()) {
        if (!SameValue(defaults, key, value)) changed[key] = value;
    }
    return changed.dump(2) + "\n";
}

std::string PreviewSession::CommandLine(const nlohmann::json& values,
                                        const std::string& output) const {
    const Impl& s = *impl_;
    const nlohmann::ordered_json preset = s.TableOf(values).ToPreset();
    const nlohmann::ordered_json defaults = s.defaults->ToPreset();
    std::string line =
        "vantrel render " + PathWord(s.options.input) + " " + PathWord(output);
    if (!s.options.command.fps.empty()) line += " --fps " + ShellWord(s.options.command.fps);
    if (s.options.command.depth != 0) line += " --depth " + std::to_string(s.options.command.depth);
    const std::string plate = s.ResolvePlate(s.PlatePathOf(values));
    if (!plate.empty()) line += " --plate " + PathWord(plate);
    for (const auto& [key, value] : preset.items()) {
        if (!SameValue(defaults, key, value)) {
            line += " --set " + ShellWord(key + "=" + ValueText(value));
        }
    }
    return line;
}

// ---------------------------------------------------------------- Routes


HttpResponse PreviewSession::Handle(const HttpRequest& request) {
    Impl& s = *impl_;
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    if (!get && !post) return ErrorResponse(405, "only GET and POST are served");
    try {
        if (request.path == "/" || request.path == "/index.html") {
            if (!get) return ErrorResponse(405, "the page is read with GET");
            HttpResponse page;
            page.contentType = "text/html; charset=utf-8";
            page.body = PreviewPageHtml();
            return page;
        }
        if (request.path == "/api/info" && get) return JsonResponse(Info());
        if (request.path == "/api/render" && get) return JsonResponse(s.background.State());
        if (request.path == "/api/plates" && get) return JsonResponse(s.PlateChoices());
        if (request.path == "/api/presets" && get) return PresetListRoute();
        if (!post) {
            return ErrorResponse(request.path.rfind("/api/", 0) == 0 ? 405 : 404, "no such page");
        }
        // Every POST carries JSON.
        const std::string* type = request.Field("content-type");
        if (!type || type->rfind("application/json", 0) != 0) {
            return ErrorResponse(415, "send application/json");
        }
        const RequestBody body(request.body);
        if (request.path == "/api/frame") return FrameRoute(body);
        if (request.path == "/api/preset") return PresetRoute(body);
        if (request.path == "/api/preset/load") return PresetLoadRoute(body);
        if (request.path == "/api/command") {
            return JsonResponse(
                {{"command", CommandLine(body.Values(), body.Text("output", "OUTPUT"))}});
        }
        if (request.path == "/api/render/cancel") {
            s.background.Cancel();
            return JsonResponse(s.background.State());
        }
        if (request.path == "/api/render") return RenderRoute(body);
        if (request.path == "/api/plate") {
            // The image a path names, checked before the page takes it.
            if (s.plateKey.empty()) return ErrorResponse(409, "the plug-in has no Clean Plate");
            const Plate plate =
                s.PlateOf(nlohmann::json::object({{s.plateKey, body.Text("path", "")}}));
            if (!plate.image) return ErrorResponse(400, "the Clean Plate: give an image's path");
            return JsonResponse({{"path", plate.path},
                                 {"width", plate.image->width},
                                 {"height", plate.image->height}});
        }
        return ErrorResponse(404, "no such page");
    } catch (const InputError& e) {
        return ErrorResponse(400, e.what());
    } catch (const nlohmann::json::exception&) {
        return ErrorResponse(400, "a field of the request has the wrong type");
    } catch (const FrameTooLarge& e) {
        return ErrorResponse(507, e.what());
    } catch (const RenderError& e) {
        return ErrorResponse(500, e.what());
    }
}

// The clip's own frame, as decoded (the page's before/after), in the bytes
// and fields of a rendered one.
HttpResponse PreviewSession::SourceResponse(std::int64_t index, std::uint64_t id) {
    Impl& s = *impl_;
    const std::shared_ptr<const Frame> decoded = s.frames->Get(index);
    if (!decoded) return ErrorResponse(400, "frame " + std::to_string(index) + " is not in the clip");
    const Frame eight = decoded->depth == Depth::k8 ? *decoded : ConvertDepth(*decoded, Depth::k8);
    HttpResponse response;
    response.contentType = "application/octet-stream";
    response.body.resize(static_cast<std::size_t>(eight.width) * eight.height * 4);
    const std::uint8_t* in = eight.pixels.data();
    for (std::size_t p = 0, n = response.body.size() / 4; p < n; ++p, in += 4) {
        // ARGB to RGBA, as rendered frames are sent.
        response.body[p * 4 + 0] = static_cast<char>(in[1]);
        response.body[p * 4 + 1] = static_cast<char>(in[2]);
        response.body[p * 4 + 2] = static_cast<char>(in[3]);
        response.body[p * 4 + 3] = static_cast<char>(in[0]);
    }
    response.fields = {{"X-Frame", std::to_string(index)},
                       {"X-Width", std::to_string(eight.width)},
                       {"X-Height", std::to_string(eight.height)},
                       {"X-Blobs", "-1"},
                       {"X-Render-Ms", "0"},
                       {"X-Request", std::to_string(id)},
                       {"X-Draft", "0"},
                       {"X-Steps", "0"},
                       {"X-Frames", std::to_string(s.frames->Count())}};
    return response;
}

// A frame: rendered unless a newer request has come (then 204), with the
// frames after it queued to render ahead while the page plays.
HttpResponse PreviewSession::FrameRoute(const RequestBody& body) {
    Impl& s = *impl_;
        const nlohmann::json& values = body.Values();
        const std::int64_t index = body.Integer("frame", 0);
        const std::int64_t number = body.Integer("request", 0);
        const std::int64_t ahead = std::clamp<std::int64_t>(body.Integer("ahead", 0), 0, 30);
        const auto id = static_cast<std::uint64_t>(std::max<std::int64_t>(0, number));
        const std::string page = body.Text("tab", "");
        if (page.size() > 64) throw InputError("tab: a name of up to 64 characters");
        // Requests of the page older than its newest are not rendered.
        s.requests.Accept(page, id);
        HttpResponse stale;
        stale.status = 204;
        stale.contentType = "text/plain";
        stale.fields.emplace_back("X-Superseded", "1");
        if (!s.requests.Newest(page, id)) return stale;
        const Look look = s.LookOf(values);
        const std::int64_t count = s.frames->Count();
        if (index < 0 || index >= count) {
            return ErrorResponse(400, "frame " + std::to_string(index) + " is not in the clip");
        }
        if (body.Flag("source", false)) return SourceResponse(index, id);
        std::shared_ptr<const PreviewFrame> frame;
        std::int64_t toStep = 0;
        {
            std::lock_guard<std::mutex> lock(s.renderMutex);
            if (!s.requests.Newest(page, id)) return stale;
            const Impl::History history = s.HistoryOf(index, look);
            toStep = history.framesToStep;
            if (toStep > kDraftAfter && history.tracksOnly && !s.trackModeKey.empty() &&
                !body.Flag("exact", false)) {
                // Far from the history stepped: a draft tracked frame to
                // frame comes first (it steps nothing); the page asks for
                // the exact frame next.
                Look draft = look;
                draft.table.SetJson(s.trackModeKey, 1, "the draft");
                frame = s.RenderLocked(index, draft);
            } else {
                toStep = 0;
                try {
                    frame = s.RenderLocked(index, look, [&] { return !s.requests.Newest(page, id); });
                } catch (const Overtaken&) {
                    return stale;
                }
            }
        }
        if (!s.requests.Newest(page, id)) return stale;
        {
            // Each frame request replaces the frames to render ahead
            // (none when the page is not playing).
            std::lock_guard<std::mutex> lock(s.aheadMutex);
            s.aheadValues = values;
            s.aheadFrom = index + 1;
            s.aheadCount = std::min<std::int64_t>(ahead, count - index - 1);
            s.aheadWake.notify_all();
        }
        HttpResponse response;
        response.contentType = "application/octet-stream";
        response.body.assign(frame->rgba.begin(), frame->rgba.end());
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.2f", frame->renderMs);
        response.fields = {{"X-Frame", std::to_string(frame->index)},
                           {"X-Width", std::to_string(frame->width)},
                           {"X-Height", std::to_string(frame->height)},
                           {"X-Blobs", std::to_string(frame->blobs)},
                           {"X-Render-Ms", ms},
                           {"X-Request", std::to_string(id)},
                           {"X-Draft", toStep > 0 ? "1" : "0"},
                           {"X-Steps", std::to_string(toStep)},
                           {"X-Frames", std::to_string(s.frames->Count())}};
        return response;
}

// Save preset: the values as a preset file in the presets folder, written
// beside its name and renamed into place.
HttpResponse PreviewSession::PresetRoute(const RequestBody& body) {
    Impl& s = *impl_;
        if (s.options.presetsFolder.empty()) {
            return ErrorResponse(409,
                                 "no presets folder: start the preview with --presets-dir DIR");
        }
        const std::string name = body.Text("name", "");
        if (!PlainName(name, 64, " _.-") || name.back() == '.' || name.back() == ' ') {
            return ErrorResponse(400,
                                 "a preset name is letters, digits, spaces, '.', '_' and "
                                 "'-', up to 64, starting with a letter or digit");
        }
        std::string text = PresetText(body.Values(), body.Flag("all", false));
        const std::string description = body.Text("description", "");
        if (!description.empty()) {
            // The preset's one line comes first, as vantrel presets lists it.
            if (description.size() > 200 || description.find_first_of("\r\n") != std::string::npos) {
                return ErrorResponse(400, "a description is one line of up to 200 characters");
            }
            nlohmann::ordered_json described = {{kPresetDescriptionKey, description}};
            const nlohmann::ordered_json values = nlohmann::ordered_json::parse(text);
            for (const auto& [key, value] : values.items()) described[key] = value;
            text = described.dump(2) + "\n";
        }
        const fs::path folder(s.options.presetsFolder);
        std::error_code made;
        if (s.options.makePresetsFolder) fs::create_directories(folder, made);
        const fs::path target = folder / (name + ".json");
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec)) && !body.Flag("replace", false)) {
            return ErrorResponse(409, "a preset named \"" + name + "\" exists already");
        }
        if (fs::is_symlink(fs::symlink_status(target, ec))) {
            return ErrorResponse(409, "\"" + name + ".json\" is a link; not replaced");
        }
        // Written beside its final name and renamed into place.
        const fs::path temporary = folder / (".preset-" + RandomToken().substr(0, 16) + ".tmp");
        const int fd = ::open(temporary.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return ErrorResponse(500, "cannot write into the presets folder");
        const bool written =
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const bool closed = ::close(fd) == 0;
        if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
            ::unlink(temporary.c_str());
            return ErrorResponse(500, "cannot write the preset");
        }
        return JsonResponse({{"saved", name + ".json"},
                             {"folder", folder.string()},
                             {"preset", nlohmann::ordered_json::parse(text)}});
}

// Render: a background vantrel render of a range of frames into the
// renders folder, with the values as its preset.
HttpResponse PreviewSession::RenderRoute(const RequestBody& body) {
    Impl& s = *impl_;
        const std::string output = body.Text("output", "");
        if (!PlainName(output, 100, "_.%#-")) {
            return ErrorResponse(400,
                                 "an output name is a plain file name (letters, digits, '.', "
                                 "'_', '-', '%', '#'), written into the renders folder");
        }
        const std::int64_t count = s.frames->Count();
        const std::int64_t first = body.Integer("first", 0);
        const std::int64_t last = body.Integer("last", count - 1);
        if (first < 0 || last < first || last >= count) {
            return ErrorResponse(
                400, "the range must lie within frames 0 to " + std::to_string(count - 1));
        }
        // The settings go to the child as a preset in a private folder,
        // made once the values are known to be good and removed on every
        // way out: here, when the child ends, when the preview is stopped.
        const std::string settings = PresetText(body.Values(), true);
        std::string folderTemplate = (TemporaryFolder() / "vantrel-preview-XXXXXX").string();
        if (!::mkdtemp(folderTemplate.data())) return ErrorResponse(500, "no temporary folder");
        const auto removeFolder = [&folderTemplate] {
            std::error_code ec;
            fs::remove_all(folderTemplate, ec);
        };
        const std::string presetFile = folderTemplate + "/settings.json";
        {
            std::ofstream out(presetFile);
            out << settings;
            out.close();
            if (!out) {
                removeFolder();
                return ErrorResponse(500, "cannot write the render's settings");
            }
        }
        const std::string target = (fs::path(s.options.rendersFolder) / output).string();
        std::vector<std::string> argv = {
            s.options.program, "render",
            s.options.input,   target,
            "--preset",        presetFile,
            "--frames",        std::to_string(first) + ":" + std::to_string(last)};
        if (!s.options.command.fps.empty())
            argv.insert(argv.end(), {"--fps", s.options.command.fps});
        if (s.options.command.depth != 0) {
            argv.insert(argv.end(), {"--depth", std::to_string(s.options.command.depth)});
        }
        if (!s.options.command.plugin.empty()) {
            argv.insert(argv.end(), {"--plugin", s.options.command.plugin});
        }
        const Plate plate = s.PlateOf(body.Values());
        if (!plate.path.empty()) argv.insert(argv.end(), {"--plate", plate.path});
        bool started = false;
        try {
            started = s.background.Start(argv, target, last - first + 1, presetFile);
        } catch (...) {
            removeFolder();
            throw;
        }
        if (!started) {
            removeFolder();
            return ErrorResponse(409, "a render is running");
        }
        return JsonResponse(s.background.State());
}

// The presets --preset NAME finds (bundled, then one's own: a name found
// earlier shadows a later one, which is not listed), and those saved into
// the presets folder when it is another folder.
HttpResponse PreviewSession::PresetListRoute() const {
    const Impl& s = *impl_;
    nlohmann::ordered_json listed = nlohmann::ordered_json::array();
    std::error_code ec;
    const fs::path saved = s.options.presetsFolder.empty()
                               ? fs::path()
                               : fs::weakly_canonical(s.options.presetsFolder, ec);
    bool savedSearched = false;
    for (const PresetFile& file : PresetFiles()) {
        if (file.shadowed) continue;
        if (!saved.empty() && fs::weakly_canonical(fs::path(file.path).parent_path(), ec) == saved) {
            savedSearched = true;
        }
        listed.push_back({{"name", file.name},
                          {"own", file.local},
                          {"saved", false},
                          {"description", PresetDescription(file.path)}});
    }
    if (!saved.empty() && !savedSearched) {
        std::vector<std::string> names;
        for (fs::directory_iterator it(saved, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path path = it->path();
            const std::string name = path.stem().string();
            if (path.extension() != ".json" || !PlainName(name, 64, " _.-")) continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            listed.push_back({{"name", name},
                              {"own", true},
                              {"saved", true},
                              {"description", PresetDescription((saved / (name + ".json")).string())}});
        }
    }
    return JsonResponse({{"presets", listed}, {"folder", s.options.presetsFolder}});
}

// A preset by name, read as --preset reads it, applied to the defaults:
// every value, so the page replaces its own with them.
HttpResponse PreviewSession::PresetLoadRoute(const RequestBody& body) const {
    const Impl& s = *impl_;
    const std::string name = body.Text("name", "");
    if (!PlainName(name, 64, " _.-")) return ErrorResponse(400, "no preset of that name");
    std::string path;
    if (body.Flag("saved", false)) {
        if (s.options.presetsFolder.empty()) return ErrorResponse(409, "no presets folder");
        path = (fs::path(s.options.presetsFolder) / (name + ".json")).string();
    } else {
        path = FindPreset(name);
    }
    ParamTable table = *s.defaults;
    table.LoadPreset(path);
    return JsonResponse({{"name", name},
                         {"description", PresetDescription(path)},
                         {"values", table.ToPreset()}});
}

void PreviewSession::StopRenders() {
    impl_->background.Stop();
}

}  // namespace vantrel::cli
