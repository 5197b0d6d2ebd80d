/*
 * Plots the status history as lines over time: the currents of channels 1 to 4 and the input
 * voltage, each channel's rated current as a dashed line, and lamp changes as marks at the foot of
 * the plot. Each redraw reduces the history to one bucket per pixel column and draws on a hidden
 * axis counted in columns, while a visible time axis carries the labels. In Live mode tick() moves
 * the range on with the clock. Pausing freezes the range. A rubber band or the wheel selects
 * Zoomed mode. settingAxes_ keeps redraw()'s own axis changes from being taken for a rubber-band
 * zoom.
 */
#include "trend/trend.h"
#include "ui_trend.h"

#include "access/fieldaccessibility.h"
#include "link/recordfile.h"
#include "link/statustelegram.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

namespace {

// The timer's interval. tick() redraws only when the history's revision or the range has changed
// since the last drawing.
constexpr int RedrawMs = 250;
// Indexed by range_ for every range but Whole, which spans the history instead and never reads
// this table.
constexpr std::array<qint64, 4> RangeMs = {60'000, 5 * 60'000, 15 * 60'000, 60 * 60'000};
// Channels 1 to 4, then the input voltage.
const std::array<QColor, StatusHistory::SeriesCount> Colours = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
    QColor(0x40, 0x40, 0x40),
};
// The smallest range a zoom goes down to: a few telegrams.
constexpr qint64 SmallestRangeMs = 200;

// Tick spacings of a zoomed range: ticks on round times, as many decimals as they need.
constexpr std::array<qint64, 19> TickSpacingsMs = {
    1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10'000, 15'000, 30'000,
    60'000, 2 * 60'000, 5 * 60'000, 10 * 60'000};
// labelZoomedTime() takes the first spacing with at most this many ticks. For a 3000 ms zoom, 200
// ms gives 15 ticks and 500 ms gives 6, so the ticks fall every 500 ms with one decimal. A zoom
// wider than 80 minutes finds no spacing and keeps the clock's axis.
constexpr qint64 MostTicks = 8;

// Draws the key's line sample in the left margin of a key text, then lets the text paint.
class KeySample : public QObject
{
public:
    // Parented to the label, so it is deleted with it; the left margin leaves SampleWidth plus 8
    // pixels free for the sample.
    KeySample(QLabel *text, QColor colour, Qt::PenStyle style) : QObject(text), colour_(colour), style_(style)
    {
        text->setContentsMargins(SampleWidth + 8, 0, 0, 0);
        text->installEventFilter(this);
    }

    static constexpr int SampleWidth = 28;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The sample is drawn before the label's own paint, and returning false lets the label
        // then paint its text beside it in the free margin.
        if (event->type() == QEvent::Paint) {
            auto *text = static_cast<QLabel *>(watched);
            QPainter painter(text);
            // A flat cap keeps the line exactly SampleWidth pixels long.
            painter.setPen(QPen(colour_, 3, style_, Qt::FlatCap));
            const int y = text->height() / 2;
            painter.drawLine(2, y, 2 + SampleWidth, y);
        }
        return false;
    }

private:
    QColor colour_;
    Qt::PenStyle style_;
};

// A value in hundredths with the main window's four characters and a unit: "3,00 A".
QString number(quint16 hundredths, const char *unit)
{
    // The value goes in as its high and low byte: 300 hundredths become 0x01 and 0x2C.
    return status::measurement(quint8(hundredths >> 8), quint8(hundredths & 0xFF), unit);
}

} // namespace

TTrend::TTrend(const StatusHistory &history, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , history_(history)
    , ui(new Ui::TTrend)
{
    // buildChart() must run before retranslate() and updateRange(), which use the axes, the view
    // and the plot area it creates.
    ui->setupUi(this);
    texts_ = {ui->text1, ui->text2, ui->text3, ui->text4, ui->textUin};
    buildChart();
    buildKey();
    // The range list is heard by its caption, then its value.
    nameByCaptions({{ui->rangeList, ui->rangeLabel}});
    useAccessibleInterfaces(this);

    // activated fires only on a user's choice; the index is taken as a Range as it stands.
    connect(ui->rangeList, &QComboBox::activated, this, [this](int index) { setRange(Range(index)); });
    connect(ui->pauseButton, &QPushButton::toggled, this, &TTrend::setPaused);
    connect(ui->liveButton, &QPushButton::clicked, this, &TTrend::backToLive);
    connect(ui->savePictureButton, &QPushButton::clicked, this, &TTrend::chooseAndSavePicture);
    connect(ui->saveDataButton, &QPushButton::clicked, this, &TTrend::chooseAndSaveData);
    // The timer is started by showEvent(), not here.
    connect(&timer_, &QTimer::timeout, this, &TTrend::tick);
    timer_.setInterval(RedrawMs);
    retranslate();
    updateRange();
}

TTrend::~TTrend()
{
    delete ui;
}

void TTrend::buildChart()
{
    // Handed to the QChartView below, which takes ownership of it.
    chart_ = new QChart;
    chart_->legend()->hide();
    // Axis labels with a decimal comma, as the main window writes numbers.
    chart_->setLocale(QLocale(QLocale::German, QLocale::Germany));
    chart_->setLocalizeNumbers(true);
    chart_->setAnimationOptions(QChart::NoAnimation);
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTickCount(6);
    currentAxis_ = new QValueAxis;
    currentAxis_->setLabelFormat(QStringLiteral("%.1f"));
    voltageAxis_ = new QValueAxis;
    voltageAxis_->setLabelFormat(QStringLiteral("%.1f"));
    // The series' x values are pixel columns, 0 to the plot width, on this hidden axis.
    columnAxis_ = new QValueAxis;
    columnAxis_->setVisible(false);
    // Shown in place of timeAxis_ only while a zoom is labelled at round times.
    roundTimeAxis_ = new QCategoryAxis;
    roundTimeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    roundTimeAxis_->setVisible(false);
    // Three axes share the bottom edge; columnAxis_ is always hidden and labelZoomedTime() shows
    // exactly one of the two time axes.
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(columnAxis_, Qt::AlignBottom);
    chart_->addAxis(roundTimeAxis_, Qt::AlignBottom);
    chart_->addAxis(currentAxis_, Qt::AlignLeft);
    chart_->addAxis(voltageAxis_, Qt::AlignRight);
    // The time axis shows the time; an empty series keeps it attached to the plot.
    auto *timeCarrier = new QLineSeries;
    chart_->addSeries(timeCarrier);
    timeCarrier->attachAxis(timeAxis_);
    timeCarrier->attachAxis(currentAxis_);
    auto *roundTimeCarrier = new QLineSeries;
    chart_->addSeries(roundTimeCarrier);
    roundTimeCarrier->attachAxis(roundTimeAxis_);
    roundTimeCarrier->attachAxis(currentAxis_);

    for (int ch = 0; ch < 4; ++ch) {
        rated_[size_t(ch)] = new QLineSeries;
        // Dashed pens need the raster painter: the series stay off OpenGL. The channels'
        // dashes fall between each other's, so that equal rated currents show every colour.
        QPen dashed(Colours[size_t(ch)], 1.5);
        dashed.setDashPattern({3, 9});
        // With a pattern of 3 on and 9 off, the offsets 0, 3, 6 and 9 give each channel its own
        // quarter of the 12-unit period.
        dashed.setDashOffset(3 * ch);
        rated_[size_t(ch)]->setPen(dashed);
        chart_->addSeries(rated_[size_t(ch)]);
        rated_[size_t(ch)]->attachAxis(columnAxis_);
        rated_[size_t(ch)]->attachAxis(currentAxis_);
    }
    // Lamp marks sit at y = 0 on the column axis; hovering one shows the events behind it.
    const auto marks = [this](QColor colour, QScatterSeries::MarkerShape shape) {
        auto *s = new QScatterSeries;
        s->setMarkerShape(shape);
        s->setMarkerSize(10);
        s->setColor(colour);
        s->setBorderColor(colour.darker());
        chart_->addSeries(s);
        s->attachAxis(columnAxis_);
        s->attachAxis(currentAxis_);
        connect(s, &QScatterSeries::hovered, this, &TTrend::lampMarkHovered);
        return s;
    };
    lampsOn_ = marks(QColor(0xd3, 0x2f, 0x28), QScatterSeries::MarkerShapeTriangle);
    lampsOff_ = marks(QColor(0xfb, 0xf9, 0xfa), QScatterSeries::MarkerShapeCircle);

    view_ = new QChartView(chart_, ui->plotArea);
    view_->setObjectName(QStringLiteral("plot"));
    view_->setRenderHint(QPainter::Antialiasing, false);
    // A horizontal rubber band changes columnAxis_'s range, which axisRangeChanged() turns into a
    // zoom.
    view_->setRubberBand(QChartView::HorizontalRubberBand);
    view_->setMinimumSize(640, 400);
    // Wheel events on the viewport are taken by eventFilter() for zooming.
    view_->viewport()->installEventFilter(this);
    ui->plotLayout->addWidget(view_);
    connect(columnAxis_, &QValueAxis::rangeChanged, this, &TTrend::axisRangeChanged);
}

void TTrend::buildKey()
{
    // One solid sample for each of the five series texts.
    for (int s = 0; s < StatusHistory::SeriesCount; ++s)
        new KeySample(texts_[size_t(s)], Colours[size_t(s)], Qt::SolidLine);
    // Each rated current's dashed line has its own text under its channel's.
    for (int ch = 0; ch < 4; ++ch) {
        auto *text = new QLabel(this);
        text->setObjectName(QStringLiteral("rated%1").arg(ch + 1));
        text->setTextFormat(Qt::PlainText);
        text->hide();
        new KeySample(text, Colours[size_t(ch)], Qt::DashLine);
        // Placed right under its channel's text, so each dashed key follows its solid one.
        ui->sideLayout->insertWidget(ui->sideLayout->indexOf(texts_[size_t(ch)]) + 1, text);
        ratedTexts_[size_t(ch)] = text;
    }
}

// Walks the side layout in order, so a saved picture keeps the window's order. Spacers and other
// non-label items give a null pointer, which fails the lookups before isHidden() is reached.
QList<QLabel *> TTrend::keyLines() const
{
    QList<QLabel *> lines;
    for (int i = 0; i < ui->sideLayout->count(); ++i) {
        auto *text = qobject_cast<QLabel *>(ui->sideLayout->itemAt(i)->widget());
        const bool inKey = std::find(texts_.begin(), texts_.end(), text) != texts_.end()
                           || std::find(ratedTexts_.begin(), ratedTexts_.end(), text) != ratedTexts_.end();
        if (inKey && !text->isHidden())
            lines << text;
    }
    return lines;
}

// ratedShown_ keeps what the key shows. A text is set only when it differs, which spares a
// relayout.
void TTrend::updateRatedKey(const std::array<quint8, 4> &rated)
{
    ratedShown_ = rated;
    for (int ch = 0; ch < 4; ++ch) {
        QLabel *text = ratedTexts_[size_t(ch)];
        // A channel without a rated line (off, or left out for a two-channel module) has no key.
        text->setVisible(rated[size_t(ch)] > 0);
        const QString line = tr("Nennstrom Kanal %1: %2 A").arg(ch + 1).arg(rated[size_t(ch)]);
        if (text->text() != line)
            text->setText(line);
    }
}

// The timer runs only while the window is shown; tick() stops it once the window is hidden.
void TTrend::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    timer_.start();
    redraw();
}

void TTrend::tick()
{
    if (!isVisible()) {
        timer_.stop();
        return;
    }
    updateRange();
    if (history_.revision() != drawnRevision_ || fromMs_ != drawnFrom_ || toMs_ != drawnTo_)
        redraw();
}

// Also keeps the list's selection in step when called from code, and always returns to Live.
void TTrend::setRange(Range range)
{
    range_ = range;
    ui->rangeList->setCurrentIndex(int(range));
    backToLive();
}

// Checking pauses only from Live, and a zoom stays Zoomed. Unchecking returns to Live from either.
// The blocker stops setChecked from calling this again through toggled.
void TTrend::setPaused(bool paused)
{
    if (paused && mode_ == Mode::Live)
        mode_ = Mode::Paused;
    else if (!paused)
        mode_ = Mode::Live;
    const QSignalBlocker block(ui->pauseButton);
    ui->pauseButton->setChecked(mode_ != Mode::Live);
    retranslate();
    updateRange();
    redraw();
}

// A range narrower than 200 ms is widened about its middle: 1000 to 1050 becomes 925 to 1125.
void TTrend::zoomTo(qint64 fromMs, qint64 toMs)
{
    if (toMs - fromMs < SmallestRangeMs) {
        const qint64 middle = (fromMs + toMs) / 2;
        fromMs = middle - SmallestRangeMs / 2;
        toMs = fromMs + SmallestRangeMs;
    }
    mode_ = Mode::Zoomed;
    fromMs_ = fromMs;
    toMs_ = toMs;
    const QSignalBlocker block(ui->pauseButton);
    ui->pauseButton->setChecked(true);
    retranslate();
    redraw();
}

void TTrend::backToLive()
{
    mode_ = Mode::Live;
    const QSignalBlocker block(ui->pauseButton);
    ui->pauseButton->setChecked(false);
    retranslate();
    updateRange();
    redraw();
}

// Only Live moves the range; Paused and Zoomed keep theirs.
void TTrend::updateRange()
{
    if (mode_ != Mode::Live)
        return;
    qint64 end = QDateTime::currentMSecsSinceEpoch();
    // One past the newest record's time, so that record lies inside a range that ends before
    // toMs_.
    if (!history_.isEmpty())
        end = std::max(end, history_.timeMs(history_.size() - 1) + 1);
    // Whole spans from the first record to the end, but at least one second.
    const qint64 span = range_ == Whole ? std::max<qint64>(1000, end - (history_.isEmpty() ? end : history_.timeMs(0)))
                                        : RangeMs[size_t(range_)];
    // The range moves on in whole pixel columns: between two steps a steady module leaves
    // every column as it was, and nothing needs to be laid out again.
    const int columns = std::max(1, int(chart_->plotArea().width()));
    // With 60 s over 600 columns the step is 100 ms. An end of 1 234 567 rounds up to toMs_ 1 234
    // 600 and fromMs_ 1 174 600. Whole instead starts at the first record.
    const qint64 step = std::max<qint64>(1, span / columns);
    toMs_ = (end + step - 1) / step * step;
    fromMs_ = range_ == Whole && !history_.isEmpty() ? history_.timeMs(0) : toMs_ - span;
}

void TTrend::redraw()
{
    QElapsedTimer clock;
    clock.start();
    updateRange();
    drawnRevision_ = history_.revision();
    drawnFrom_ = fromMs_;
    drawnTo_ = toMs_;
    const int columns = std::max(1, int(chart_->plotArea().width()));
    // Channels 3 and 4 leave the plot while a two-channel module reports.
    const bool four = history_.isEmpty() || isFourChannel(history_.record(history_.size() - 1).variant);

    // The series are drawn in pixel columns on a hidden axis that stays put while the time
    // moves on: only their points change, and Qt Charts lays each series out once.
    settingAxes_ = true;
    // These setRange calls emit rangeChanged; settingAxes_ makes axisRangeChanged() ignore them.
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(fromMs_), QDateTime::fromMSecsSinceEpoch(toMs_));
    // Set only on a change, since any change of the axis lays out every series again.
    if (columnAxis_->min() != 0 || columnAxis_->max() != columns)
        columnAxis_->setRange(0, columns);
    // Must be set before labelZoomedTime() and drawLampEvents(), whose columnOf() reads it.
    drawnColumns_ = columns;
    labelZoomedTime(columns);

    // For each series a list of segments. A bucket that starts a segment, as after a gap, opens a
    // new list, so the line breaks there.
    std::array<std::vector<QList<QPointF>>, StatusHistory::SeriesCount> lines;
    // top starts at 1, so the current axis spans at least 0 to 1. uLow starts high so the first
    // voltage replaces it.
    double top = 1, uLow = 1e9, uTop = 0;
    for (int s = 0; s < StatusHistory::SeriesCount; ++s) {
        if (!four && (s == StatusHistory::I3 || s == StatusHistory::I4))
            continue;
        for (const StatusHistory::Bucket &b : history_.reduce(StatusHistory::Series(s), fromMs_, toMs_, columns)) {
            if (b.startsSegment || lines[size_t(s)].empty())
                lines[size_t(s)].emplace_back();
            // Hundredths to amperes and volts.
            const double x = b.column + 0.5, low = b.min * 0.01, high = b.max * 0.01;
            lines[size_t(s)].back().append(QPointF(x, low));
            if (b.max != b.min)
                lines[size_t(s)].back().append(QPointF(x, high));
            if (s == StatusHistory::Uin) {
                uLow = std::min(uLow, low);
                uTop = std::max(uTop, high);
            } else {
                top = std::max(top, high);
            }
        }
    }
    // The rated currents are drawn before the axes are fitted, so the current axis also holds
    // them.
    const std::array<quint8, 4> rated = drawRated(four, columns);
    updateRatedKey(rated);
    for (quint8 a : rated)
        top = std::max(top, double(a));
    // The current axis holds the rated currents and every value shown; the voltage moves
    // little around its level, so its axis spans what is shown.
    fitAxis(currentAxis_, 0, top);
    // No voltage in the range leaves uTop below uLow; the axis then shows 0 to 30 V.
    if (uTop < uLow)
        uLow = 0, uTop = 30;
    fitAxis(voltageAxis_, uLow, uTop);
    settingAxes_ = false;

    // Skipped series get no segments here, and drawSeries() empties their pooled lines.
    for (int s = 0; s < StatusHistory::SeriesCount; ++s)
        drawSeries(StatusHistory::Series(s), lines[size_t(s)]);
    drawLampEvents(columns);
    updateTexts(four);
    // The time one redraw took.
    lastRedrawNs_ = clock.nsecsElapsed();
}

void TTrend::labelZoomedTime(int columns)
{
    // A zoomed range is labelled at round times (six ticks spread over it would fall between
    // them and, a few seconds wide, all read alike); the live ranges keep the clock's axis.
    qint64 spacing = 0;
    if (mode_ == Mode::Zoomed) {
        for (const qint64 s : TickSpacingsMs) {
            if ((toMs_ - fromMs_) / s <= MostTicks) {
                spacing = s;
                break;
            }
        }
    }
    timeAxis_->setVisible(spacing == 0);
    roundTimeAxis_->setVisible(spacing != 0);
    if (spacing == 0)
        return;
    // 500 ms gives one decimal, so 12:00:00,500 is labelled "12:00:00,5".
    const int decimals = spacing >= 1000 ? 0 : spacing >= 100 ? 1 : spacing >= 10 ? 2 : 3;
    // The labels are cleared and written anew on every redraw.
    for (const QString &label : roundTimeAxis_->categoriesLabels())
        roundTimeAxis_->remove(label);
    roundTimeAxis_->setRange(0, columns);
    // The first tick is the first multiple of the spacing at or after fromMs_.
    for (qint64 t = (fromMs_ + spacing - 1) / spacing * spacing; t <= toMs_; t += spacing) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(t);
        QString label = time.toString(QStringLiteral("HH:mm:ss"));
        if (decimals > 0)
            label += QLatin1Char(',') + QStringLiteral("%1").arg(time.time().msec(), 3, 10, QLatin1Char('0')).left(decimals);
        roundTimeAxis_->append(label, columnOf(t));
    }
}

void TTrend::fitAxis(QValueAxis *axis, double low, double high)
{
    // A new range only when the values leave the present one or fill less than a third of
    // it: every change of an axis lays out all its series again.
    const double span = std::max(high - low, 0.5);
    // Example: an axis of 0 to 10 with values up to 2.5 has a span of 2.5. Since 10 is more than 3
    // × 2.5 + 1, the axis is fitted to 0 to 2.75, then made nice.
    const bool outside = low < axis->min() || high > axis->max();
    const bool loose = axis->max() - axis->min() > 3 * span + 1;
    if (!outside && !loose)
        return;
    const double margin = span * 0.1;
    // An axis whose low value is 0 or below starts at 0; otherwise it starts 10 % of the span
    // below, but not below 0.
    axis->setRange(low <= 0 ? 0 : std::max(0.0, low - margin), high + margin);
    axis->applyNiceNumbers();
}

void TTrend::drawSeries(StatusHistory::Series series, const std::vector<QList<QPointF>> &lines)
{
    // One pool of line series per series, one line per segment. The pool only grows, and lines
    // beyond the segments are emptied rather than removed.
    auto &pool = segments_[size_t(series)];
    while (pool.size() < lines.size()) {
        auto *line = new QLineSeries;
        static const char *const names[] = {"i1", "i2", "i3", "i4", "uin"};
        // The names follow the series order of StatusHistory, channels 1 to 4 and then the input
        // voltage.
        line->setObjectName(QLatin1String(names[series]));
        line->setPen(QPen(Colours[size_t(series)], 1.5));
        chart_->addSeries(line);
        line->attachAxis(columnAxis_);
        line->attachAxis(series == StatusHistory::Uin ? voltageAxis_ : currentAxis_);
        pool.push_back(line);
    }
    for (size_t i = 0; i < pool.size(); ++i) {
        if (i < lines.size()) {
            // Points are replaced only when they differ, so a steady plot causes no layout.
            if (pool[i]->points() != lines[i])
                pool[i]->replace(lines[i]);
        }
        else if (pool[i]->count() > 0)
            pool[i]->clear();
    }
}

std::array<quint8, 4> TTrend::drawRated(bool four, int columns)
{
    // Rated lines are shown only while telegrams arrive; a silent module shows none.
    const bool any = !history_.isEmpty() && !history_.silentNow();
    const monitorrecord::Record last = history_.isEmpty() ? monitorrecord::Record() : history_.record(history_.size() - 1);
    std::array<quint8, 4> shown{};
    for (int ch = 0; ch < 4; ++ch) {
        QList<QPointF> points;
        // A rated current of 0 means the channel is off: no line.
        if (any && last.rated[size_t(ch)] > 0 && (four || ch < 2)) {
            shown[size_t(ch)] = last.rated[size_t(ch)];
            points = {QPointF(0, shown[size_t(ch)]), QPointF(columns, shown[size_t(ch)])};
        }
        if (rated_[size_t(ch)]->points() != points)
            rated_[size_t(ch)]->replace(points);
    }
    return shown;
}

void TTrend::drawLampEvents(int columns)
{
    // One mark per lamp, direction and column at most, so that a flickering lamp does not
    // flood the plot.
    shownOn_.clear();
    shownOff_.clear();
    const auto &events = history_.lampEvents();
    // The binary search needs lampEvents() in time order. It finds the first event at or after
    // fromMs_.
    const auto first = std::lower_bound(events.begin(), events.end(), fromMs_,
                                        [](const StatusHistory::LampEvent &e, qint64 t) { return e.timeMs < t; });
    qint64 lastColumn = -1;
    // Indexed by lamp × 2 + direction, and cleared whenever an event falls in a new column; the
    // events come in time order, so that is each column once.
    std::array<bool, 2 * monitorrecord::LampCount> taken{};
    QList<QPointF> on, off;
    for (auto it = first; it != events.end() && it->timeMs < toMs_; ++it) {
        const double x = columnOf(it->timeMs);
        const qint64 column = qint64(x);
        if (column != lastColumn)
            taken = {};
        lastColumn = column;
        bool &seen = taken[size_t(it->lamp * 2 + it->on)];
        if (seen)
            continue;
        seen = true;
        (it->on ? shownOn_ : shownOff_).push_back(*it);
        (it->on ? on : off).append(QPointF(x, 0));
    }
    if (lampsOn_->points() != on)
        lampsOn_->replace(on);
    if (lampsOff_->points() != off)
        lampsOff_->replace(off);
}

double TTrend::columnOf(qint64 timeMs) const
{
    // Maps a time linearly onto the drawn columns: over 0 to 60 000 ms and 600 columns, 30 000 ms
    // lies at column 300.
    return double(timeMs - fromMs_) * drawnColumns_ / double(std::max<qint64>(1, toMs_ - fromMs_));
}

void TTrend::updateTexts(bool four)
{
    const bool live = !history_.isEmpty() && !history_.silentNow();
    for (int s = 0; s < StatusHistory::SeriesCount; ++s) {
        const auto series = StatusHistory::Series(s);
        const char *unit = series == StatusHistory::Uin ? " V" : " A";
        QLabel *text = texts_[size_t(s)];
        text->setVisible(four || (series != StatusHistory::I3 && series != StatusHistory::I4));
        // The current value shows as a dash when the module is silent or the newest record has no
        // value for this series.
        QString now = QStringLiteral("–");
        if (live && history_.hasValue(series, history_.size() - 1))
            now = number(history_.value(series, history_.size() - 1), unit);
        // The extremes of the visible range: one column over the range is exact.
        quint16 min = 0xFFFF, max = 0;
        bool any = false;
        for (const StatusHistory::Bucket &b : history_.reduce(series, fromMs_, toMs_, 1)) {
            min = std::min(min, b.min);
            max = std::max(max, b.max);
            any = true;
        }
        const QString range = any ? tr("min %1, max %2").arg(number(min, unit), number(max, unit))
                                  : tr("keine Werte im sichtbaren Bereich");
        const QString line = QStringLiteral("%1: %2 (%3)").arg(seriesName(s), now, range);
        if (text->text() != line)
            text->setText(line);
        // The accessible name is always set to the whole line, value and range included.
        text->setAccessibleName(line);
    }
}

QString TTrend::seriesName(int series) const
{
    if (series == StatusHistory::Uin)
        return tr("Eingangsspannung");
    return tr("Kanal %1").arg(series + 1);
}

QString TTrend::lampEventName(const StatusHistory::LampEvent &e) const
{
    QString lamp;
    // The lamps below PowerGood come in pairs per channel, the even one for overcurrent and the
    // odd one for tripped. Lamp 5 is channel 3, tripped.
    if (e.lamp < status::PowerGood) {
        const int channel = e.lamp / 2 + 1;
        lamp = e.lamp % 2 == 0 ? tr("Überstrom Kanal %1").arg(channel) : tr("Kanal %1 ausgelöst").arg(channel);
    } else {
        lamp = e.lamp == status::PowerGood ? tr("Uin < Power Good") : tr("Gerätefehler");
    }
    const QString time = QDateTime::fromMSecsSinceEpoch(e.timeMs).toString(QStringLiteral("HH:mm:ss,zzz"));
    return (e.on ? tr("%1: %2 ein") : tr("%1: %2 aus")).arg(time, lamp);
}

void TTrend::lampMarkHovered(const QPointF &point, bool state)
{
    if (!state) {
        QToolTip::hideText();
        return;
    }
    // Both scatter series use this slot; the sender tells which list of events to search.
    const bool on = sender() == lampsOn_;
    const auto &shown = on ? shownOn_ : shownOff_;
    // Every event at the mark's place, nearest first.
    QStringList names;
    for (const StatusHistory::LampEvent &e : shown) {
        // The events taken are those whose column lies within 5 of the mark's x.
        if (std::abs(columnOf(e.timeMs) - point.x()) <= 5)
            names << lampEventName(e);
    }
    if (!names.isEmpty())
        QToolTip::showText(QCursor::pos(), names.join(QLatin1Char('\n')), view_);
}

void TTrend::axisRangeChanged()
{
    // The rubber band (or its right-click zoom-out) moved the time axis.
    if (settingAxes_)
        return;
    // The new column range is turned into times. At 100 ms per column, columns 150 to 300 become
    // fromMs_ + 15 s to fromMs_ + 30 s. zoomTo() then redraws, which resets the column axis to 0
    // to columns.
    const double span = double(toMs_ - fromMs_) / std::max(1, drawnColumns_);
    zoomTo(fromMs_ + qint64(columnAxis_->min() * span), fromMs_ + qint64(columnAxis_->max() * span));
}

bool TTrend::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        // The wheel zooms about the time under the mouse: in by a fifth a notch, out likewise.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // One notch is 120 units. A notch up scales the span by 0.8, keeping the time under the
        // mouse where it is: 60 s centred becomes 48 s about the same middle.
        const double notches = wheel->angleDelta().y() / 120.0;
        if (notches == 0)
            return true;
        const QRectF area = chart_->plotArea();
        const double at = std::clamp((wheel->position().x() - area.left()) / std::max(1.0, area.width()), 0.0, 1.0);
        const double factor = std::pow(0.8, notches);
        const double span = double(toMs_ - fromMs_);
        const double centre = double(fromMs_) + at * span;
        const double newSpan = span * factor;
        qint64 from = qint64(centre - at * newSpan), to = qint64(centre + (1 - at) * newSpan);
        // Zooming out stops at the ends of the data (or where the range already was beyond them).
        if (notches < 0 && !history_.isEmpty()) {
            // When zooming out, each end stops at the data's end, or at the present range's end if
            // that already lies beyond it.
            from = std::max(from, std::min(fromMs_, history_.timeMs(0)));
            to = std::min(to, std::max(toMs_, history_.timeMs(history_.size() - 1) + 1));
        }
        zoomTo(from, to);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTrend::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets the form's texts. retranslate() then rewrites the mode-dependent
        // ones, and redraw() rewrites the key.
        ui->retranslateUi(this);
        retranslate();
        redraw();
    }
    QWidget::changeEvent(event);
}

void TTrend::retranslate()
{
    ui->pauseButton->setText(mode_ == Mode::Live ? tr("Anhalten") : tr("Fortsetzen"));
    ui->liveButton->setToolTip(tr("Zurück zur Gegenwart mit dem gewählten Bereich"));
    currentAxis_->setTitleText(tr("Strom (A)"));
    voltageAxis_->setTitleText(tr("Spannung (V)"));
    timeAxis_->setTitleText(tr("Uhrzeit"));
    roundTimeAxis_->setTitleText(timeAxis_->titleText());
    view_->setAccessibleName(tr("Verlauf der Ströme und der Eingangsspannung"));
    ui->pauseButton->setAccessibleName(ui->pauseButton->text());
}

bool TTrend::savePicture(const QString &path, QString *error)
{
    // Redraws first, so the picture matches the present state and key.
    redraw();
    // The plot, and its key to the right of it as beside the plot in the window.
    const QPixmap plot = view_->grab();
    QList<QPixmap> key;
    int keyWidth = 0, keyHeight = 0;
    for (QLabel *line : keyLines()) {
        key << line->grab();
        keyWidth = std::max(keyWidth, key.last().width());
        keyHeight += key.last().height();
    }
    constexpr int Margin = 12;
    // Tall enough for the plot or for the key with its margins above and below, whichever is
    // higher.
    QPixmap picture(plot.width() + keyWidth + 2 * Margin, std::max(plot.height(), keyHeight + 2 * Margin));
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, plot);
        int y = Margin;
        for (const QPixmap &line : key) {
            painter.drawPixmap(plot.width() + Margin, y, line);
            y += line.height();
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.flush()) {
        // Without a file error, the failure was in encoding the picture, and a general message
        // stands in.
        if (error)
            *error = file.error() != QFile::NoError ? file.errorString() : tr("Das Bild ließ sich nicht schreiben.");
        return false;
    }
    return true;
}

bool TTrend::saveData(const QString &path, QString *error)
{
    RecordFile file;
    bool ok = file.open(path);
    // Writes the records between the indices lowerBound gives for the range's two ends, and stops
    // at the first failed write.
    const qint64 end = history_.lowerBound(toMs_);
    for (qint64 i = history_.lowerBound(fromMs_); ok && i < end; ++i)
        ok = file.write(history_.record(i));
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

// "verlauf-<date>_<time>.<suffix>": a new name for every save.
static QString proposedName(const char *suffix)
{
    // The name counts whole seconds.
    return QStringLiteral("verlauf-%1.%2")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), QLatin1String(suffix));
}

void TTrend::chooseAndSavePicture()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Bild speichern"), proposedName("png"), tr("PNG-Bilder (*.png)"));
    QString error;
    if (!path.isEmpty() && !savePicture(path, &error))
        showError(tr("Das Bild wurde nicht gespeichert: %1: %2").arg(path, error));
}

void TTrend::chooseAndSaveData()
{
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Daten speichern"), proposedName("csv"), tr("CSV-Dateien (*.csv)"));
    QString error;
    if (!path.isEmpty() && !saveData(path, &error))
        showError(tr("Die Daten wurden nicht gespeichert: %1: %2").arg(path, error));
}

void TTrend::showError(const QString &text)
{
    // Not modal, and deleted when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
