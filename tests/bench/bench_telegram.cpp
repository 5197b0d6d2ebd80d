// Bytes per second through the assembler and the status decoder, to set against the
// line's 960 bytes per second at 9600 baud; and what efusectl serve spends on each telegram
// before its publish: the line's receive step and the state message.
#include "link/linereceiver.h"
#include "link/statustelegram.h"
#include "link/telegramassembler.h"
#include "serve/statejson.h"
#include "support/sampletelegrams.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

static QByteArray exampleStream(int telegrams)
{
    const QByteArray telegram = sample::statusTelegram();
    QByteArray stream;
    for (int i = 0; i < telegrams; ++i)
        stream += telegram;
    return stream;
}

static void AssembleAndDecode(benchmark::State &state)
{
    const QByteArray stream = exampleStream(100);
    qint64 frames = 0;
    for (auto _ : state) {
        TelegramAssembler assembler;
        for (char b : stream) {
            if (assembler.baue_string(quint8(b))) {
                const status::Decoded d = status::decode(assembler.takeFrame());
                benchmark::DoNotOptimize(d);
                ++frames;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["telegrams"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(AssembleAndDecode);

static void AssembleNoise(benchmark::State &state)
{
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 197 + 13) & 0xFF);
    for (auto _ : state) {
        TelegramAssembler assembler;
        for (char b : noise)
            benchmark::DoNotOptimize(assembler.baue_string(quint8(b)));
    }
    state.SetBytesProcessed(state.iterations() * noise.size());
}
BENCHMARK(AssembleNoise);

// A read of one telegram through serve's receive step, as a look hands it over.
static void ReceiveTelegram(benchmark::State &state)
{
    const QByteArray telegram = sample::statusTelegram();
    LineReceiver receiver(LineReceiver::Clock::Utc);
    qint64 taken = 0;
    for (auto _ : state) {
        receiver.take(telegram, [](const status::Decoded &d) { benchmark::DoNotOptimize(d); });
        // The rate keeps two seconds of telegrams: a line brings 62, this loop millions.
        if (++taken % 4096 == 0)
            receiver.restart();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReceiveTelegram);

// The state message of a four-channel module.
static void StateMessage(benchmark::State &state)
{
    LineReceiver receiver(LineReceiver::Clock::Utc);
    const std::optional<status::Decoded> d = [&] {
        std::optional<status::Decoded> last;
        for (const char b : sample::statusTelegram())
            last = receiver.take(quint8(b));
        return last;
    }();
    if (!d || d->outcome != status::Decoded::Valid) {
        state.SkipWithError("the sample telegram did not decode");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(statejson::state(d->record));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StateMessage);

BENCHMARK_MAIN();
