/*
 * Keeps every record as a 28-byte Packed sample in chunks of 65536 that never move, plus running
 * min/max Summary blocks of 16, 256 and 4096 samples built as samples arrive. append() packs a
 * record, starts a segment after breakHere() or a change of channel count, logs lamp changes
 * against lamps_, and extends each summary level. reduce() finds sample ranges by binary search on
 * time, cuts each pixel column at segment boundaries, and takes each piece's extremes from the
 * largest aligned summaries that fit. Offsets never decrease, which the binary search depends on.
 */
#include "link/statushistory.h"

#include <algorithm>

// 28 bytes: the time as an offset from the first sample (49 days fit), the ten 16-bit
// values, the four rated-current nibbles, the lamps in bits 0..9 and the variant in 10..12.
struct StatusHistory::Packed
{
    quint32 offsetMs;
    std::array<quint16, 10> values;   // i1..i4, i1_max..i4_max, uin, uin_min
    std::array<quint8, 2> rated;      // low nibble channel 1 (3), high nibble channel 2 (4)
    quint16 lampsAndVariant;
};

struct StatusHistory::Summary
{
    std::array<quint16, SeriesCount> min;
    std::array<quint16, SeriesCount> max;
};

namespace {

// A variant is packed as its place in the table of variants.
int variantIndex(ModuleVariant v)
{
    // Gives the variant's position in AllVariants, which append() shifts into the bits from 10 up.
    return int(std::find_if(AllVariants.begin(), AllVariants.end(), [v](const VariantFacts &f) { return f.variant == v; })
               - AllVariants.begin());
}

ModuleVariant variantAt(quint16 lampsAndVariant)
{
    // Bits 0..9 hold lamps, so shifting by 10 leaves only the variant's table position.
    return AllVariants[size_t(lampsAndVariant >> 10)].variant;
}

// Where each series sits in Packed::values.
constexpr std::array<int, StatusHistory::SeriesCount> ValueSlot = {0, 1, 2, 3, 8};

} // namespace

StatusHistory::StatusHistory() = default;
StatusHistory::~StatusHistory() = default;

const StatusHistory::Packed &StatusHistory::at(qint64 index) const
{
    // The high bits pick the chunk and the low 16 bits the slot: index 70000 is chunk 1, slot
    // 4464.
    return chunks_[size_t(index >> ChunkShift)][size_t(index & (ChunkSize - 1))];
}

bool StatusHistory::fourChannel(qint64 index) const
{
    return isFourChannel(variantAt(at(index).lampsAndVariant));
}

void StatusHistory::append(const monitorrecord::Record &r)
{
    static_assert(sizeof(Packed) == 28);
    const qint64 ms = r.time.toMSecsSinceEpoch();
    if (size_ == 0)
        startMs_ = ms;
    // A clock set back does not reorder the store: its samples keep the last time.
    const qint64 last = size_ > 0 ? at(size_ - 1).offsetMs : 0;
    // The lower bound keeps times non-decreasing: start 1000, last offset 500, a clock reading
    // 1200 gives 200, stored as 500. The upper bound caps offsets at about 49.7 days.
    const quint32 offset = quint32(std::clamp<qint64>(ms - startMs_, last, 0xFFFFFFFFLL));
    const bool four = isFourChannel(r.variant);
    // The first sample, a pending break, or a changed channel count opens a segment.
    if (openBreak_ || size_ == 0 || fourChannel(size_ - 1) != four)
        segmentStarts_.push_back(size_);
    openBreak_ = false;

    Packed p;
    p.offsetMs = offset;
    for (int ch = 0; ch < monitorrecord::ChannelCount; ++ch) {
        p.values[size_t(ch)] = r.current[size_t(ch)];
        p.values[size_t(4 + ch)] = r.maxCurrent[size_t(ch)];
    }
    p.values[8] = r.uin;
    p.values[9] = r.uinMin;
    // Two rated values per byte: rated 3 and 5 pack as 0x53.
    p.rated = {quint8((r.rated[0] & 0x0F) | r.rated[1] << 4), quint8((r.rated[2] & 0x0F) | r.rated[3] << 4)};
    quint16 bits = quint16(variantIndex(r.variant) << 10);
    for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp) {
        if (r.lamps[size_t(lamp)])
            bits |= quint16(1 << lamp);
        // After breakHere() has set lamps_ all off, every lamp lit in the next sample logs an "on"
        // event.
        if (r.lamps[size_t(lamp)] != lamps_[size_t(lamp)])
            lampEvents_.push_back({ms, lamp, r.lamps[size_t(lamp)]});
    }
    lamps_ = r.lamps;
    p.lampsAndVariant = bits;

    // A new chunk starts only at a multiple of ChunkSize, so earlier samples keep their addresses.
    if ((size_ & (ChunkSize - 1)) == 0)
        chunks_.emplace_back(new Packed[size_t(ChunkSize)]);
    chunks_.back()[size_t(size_ & (ChunkSize - 1))] = p;
    for (int level = 0; level < LevelCount; ++level)
        summarise(levels_[size_t(level)], size_ >> LevelShift[level], p);
    ++size_;
    ++revision_;
}

void StatusHistory::summarise(std::vector<Summary> &level, qint64 index, const Packed &p)
{
    // Samples come in order, so the index reaches level.size() exactly at the first sample of a
    // new block, which then seeds min and max.
    if (size_t(index) == level.size()) {
        Summary s;
        for (int series = 0; series < SeriesCount; ++series)
            s.min[size_t(series)] = s.max[size_t(series)] = p.values[size_t(ValueSlot[size_t(series)])];
        level.push_back(s);
        return;
    }
    Summary &s = level.back();
    for (int series = 0; series < SeriesCount; ++series) {
        const quint16 v = p.values[size_t(ValueSlot[size_t(series)])];
        s.min[size_t(series)] = std::min(s.min[size_t(series)], v);
        s.max[size_t(series)] = std::max(s.max[size_t(series)], v);
    }
}

void StatusHistory::breakHere(qint64 timeMs)
{
    // Repeated breaks before the next sample change nothing and log no second set of events.
    if (openBreak_)
        return;
    openBreak_ = true;
    for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp) {
        if (lamps_[size_t(lamp)])
            lampEvents_.push_back({timeMs, lamp, false});
    }
    lamps_ = {};
    ++revision_;
}

qint64 StatusHistory::timeMs(qint64 index) const
{
    return startMs_ + at(index).offsetMs;
}

monitorrecord::Record StatusHistory::record(qint64 index) const
{
    const Packed &p = at(index);
    monitorrecord::Record r;
    r.time = QDateTime::fromMSecsSinceEpoch(timeMs(index));
    r.variant = variantAt(p.lampsAndVariant);
    r.channels = channelCount(r.variant);
    for (int ch = 0; ch < monitorrecord::ChannelCount; ++ch) {
        r.current[size_t(ch)] = p.values[size_t(ch)];
        r.maxCurrent[size_t(ch)] = p.values[size_t(4 + ch)];
    }
    r.uin = p.values[8];
    r.uinMin = p.values[9];
    r.rated = {quint8(p.rated[0] & 0x0F), quint8(p.rated[0] >> 4), quint8(p.rated[1] & 0x0F), quint8(p.rated[1] >> 4)};
    for (int lamp = 0; lamp < monitorrecord::LampCount; ++lamp)
        r.lamps[size_t(lamp)] = p.lampsAndVariant & (1 << lamp);
    return r;
}

bool StatusHistory::hasValue(Series series, qint64 index) const
{
    // Only channels 3 and 4 depend on the module's channel count.
    return (series != I3 && series != I4) || fourChannel(index);
}

quint16 StatusHistory::value(Series series, qint64 index) const
{
    return at(index).values[size_t(ValueSlot[size_t(series)])];
}

qint64 StatusHistory::lowerBound(qint64 ms) const
{
    // Correct only because append() keeps times non-decreasing.
    qint64 lo = 0, hi = size_;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (timeMs(mid) < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void StatusHistory::extremes(Series series, qint64 from, qint64 to, quint16 &min, quint16 &max) const
{
    // An empty range leaves min 0xFFFF and max 0.
    min = 0xFFFF;
    max = 0;
    const size_t s = size_t(series);
    for (qint64 i = from; i < to;) {
        // The largest summary that starts here and ends inside the range, else one sample.
        int level = LevelCount - 1;
        // A block must start aligned and end by to: at i 4096 with to 4400, the 4096-block fails,
        // the 256-block fits, then 16-blocks and single samples follow.
        while (level >= 0 && ((i & (LevelSize[level] - 1)) != 0 || i + LevelSize[level] > to))
            --level;
        if (level < 0) {
            const quint16 v = value(series, i);
            min = std::min(min, v);
            max = std::max(max, v);
            ++i;
        } else {
            const Summary &sum = levels_[size_t(level)][size_t(i >> LevelShift[level])];
            min = std::min(min, sum.min[s]);
            max = std::max(max, sum.max[s]);
            i += LevelSize[level];
        }
    }
}

std::vector<StatusHistory::Bucket> StatusHistory::reduce(Series series, qint64 fromMs, qint64 toMs, int columns) const
{
    std::vector<Bucket> buckets;
    if (toMs <= fromMs || columns <= 0 || size_ == 0)
        return buckets;
    const qint64 span = toMs - fromMs;
    // The first time of column c: the smallest t with (t - fromMs) * columns >= c * span.
    const auto columnStart = [&](qint64 c) { return fromMs + (c * span + columns - 1) / columns; };
    const qint64 end = lowerBound(toMs);
    qint64 a = lowerBound(fromMs);
    // The last segment that starts at or before a; segmentStarts_ begins with 0 once a sample
    // exists.
    size_t seg = size_t(std::upper_bound(segmentStarts_.begin(), segmentStarts_.end(), a) - segmentStarts_.begin() - 1);
    size_t lastSeg = size_t(-1);
    while (a < end) {
        const qint64 column = (timeMs(a) - fromMs) * columns / span;
        const qint64 b = std::min(end, lowerBound(columnStart(column + 1)));
        while (a < b) {
            const qint64 segEnd = seg + 1 < segmentStarts_.size() ? segmentStarts_[seg + 1] : size_;
            const qint64 e = std::min(b, segEnd);
            // The channel count is fixed within a segment, so a piece without values is skipped
            // whole.
            if (hasValue(series, a)) {
                Bucket bucket;
                bucket.column = int(column);
                extremes(series, a, e, bucket.min, bucket.max);
                // True for the first bucket and whenever the segment changed, even across a
                // skipped segment.
                bucket.startsSegment = seg != lastSeg;
                lastSeg = seg;
                buckets.push_back(bucket);
            }
            a = e;
            if (a == segEnd)
                ++seg;
        }
    }
    return buckets;
}
