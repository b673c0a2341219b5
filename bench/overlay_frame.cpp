// One frame of the recording overlay, as it is drawn 25 times a second while recording: the
// compact meter and the hands-free capsule with its key hint.
#include "HUD/HUDContentView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace quendle;

namespace {
void render(benchmark::State& state, const std::optional<HandsFree>& handsFree)
{
    HUDContentView view;
    view.apply(OverlayState::recording());
    view.setHandsFree(handsFree);
    const auto size
        = handsFree ? HUDContentView::handsFreeSize(*handsFree).toSize() : QSize(112, 30);
    view.resize(size);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    float level = 0.01F;
    for (auto _ : state) {
        view.updateLevel(level);
        level = level > 0.2F ? 0.01F : level * 1.3F;
        frame.fill(Qt::transparent);
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void compactMeter(benchmark::State& state)
{
    render(state, std::nullopt);
}
void handsFreeCapsule(benchmark::State& state)
{
    render(state, HandsFree(QStringLiteral("F5"), 1, 0, 600, 120));
}
} // namespace

BENCHMARK(compactMeter);
BENCHMARK(handsFreeCapsule);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
