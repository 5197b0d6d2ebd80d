/*
 * Dialog for one single-port module: its controls mirror the module's SinglePortConfig and its "!"
 * markers, and every user edit is written straight back into that config. Module signals
 * (configChanged, markersChanged, channels34HiddenChanged) redraw the controls. The onUserPick and
 * onUserToggle handlers and the power-good text handler write picks into module_.config(). The
 * constructor runs setupUi before it fills the widget arrays, connects signals and installs
 * filters, and it draws the config and markers last so the first view matches the module. Opening
 * goes through oeffnen, which hands the variant to the module.
 */
#include "parameter2/parameter_rovo.h"
#include "ui_parameter_rovo.h"

#include "access/fieldaccessibility.h"
#include "grafik/svgpicture.h"

#include <QLineEdit>
#include <QMouseEvent>

// The pictures live in the window library; make sure they are linked in, whoever
// creates the dialog first.
static void initPictures()
{
    Q_INIT_RESOURCE(resources);
}

static const char TripCharacteristicPicture[] = ":/pictures/trip_characteristic.svg";

Tparameter_rovo::Tparameter_rovo(SharedState &state, SerialLine &line, QWidget *parent)
    : ConfigDialog(state, line, module_, QSize(ClientWidth, ClientHeight), QPoint(0, 0), parent)
    , ui(new Ui::Tparameter_rovo)
    , module_(state)
{
    initPictures();
    ui->setupUi(this);

    // Indexed by channel 0..3; wireUserEdits, showConfig and showMarkers walk these arrays with
    // the same index, so their order must stay k1..k4.
    channelLists_ = {ui->k1_sel, ui->k2_sel, ui->k3_sel, ui->k4_sel};
    channelMarkers_ = {ui->error_k1, ui->error_k2, ui->error_k3, ui->error_k4};
    // Each entry ties a "!" marker to its list and the labels beside it; the power-good and
    // trip-delay entries have no row label, hence nullptr.
    announceMarkers({{ui->error_k1, ui->k1_sel, ui->Label6, ui->Label1},
                     {ui->error_k2, ui->k2_sel, ui->Label12, ui->Label1},
                     {ui->error_k3, ui->k3_sel, ui->Label13, ui->Label1},
                     {ui->error_k4, ui->k4_sel, ui->Label14, ui->Label1},
                     {ui->error_pg, ui->pgood_sel_, nullptr, ui->Label15},
                     {ui->ab_error, ui->abschaltzeit, nullptr, ui->Label4}});
    // The index is the bit number: eventBoxes_[b] is the box for mask 1 << b, so index 5 is
    // port1_byte1_20 for mask 0x20.
    eventBoxes_ = {ui->port1_byte1_01, ui->port1_byte1_02, ui->port1_byte1_04, ui->port1_byte1_08,
                   ui->port1_byte1_10, ui->port1_byte1_20, ui->port1_byte1_40, ui->port1_byte1_80};
    // The picture carries no text: name it for screen readers and tests.
    ui->Image2->setAccessibleName(ui->Image2->objectName());

    connect(&module_, &SinglePortModule::configChanged, this, &Tparameter_rovo::showConfig);
    connect(&module_, &SinglePortModule::markersChanged, this, &Tparameter_rovo::showMarkers);
    connect(&module_, &SinglePortModule::channels34HiddenChanged, this,
            [this](bool hidden) { showChannels34(!hidden); });

    actOn(ui->Button1, [this] { Button1Click(); });
    actOn(ui->Button2, [this] { Button2Click(); });
    actOn(ui->Button3, [this] { Button3Click(); });
    actOn(ui->oeffnen, [this] { oeffnenClick(); });
    actOn(ui->speichern, [this] { speichernClick(); });
    connect(ui->schliessen, &QAction::triggered, this, &Tparameter_rovo::schliessenClick);
    // Label3 and Image2 are not buttons; their clicks are caught in eventFilter.
    ui->Label3->installEventFilter(this);
    ui->Image2->installEventFilter(this);
    wireUserEdits();
    nameFieldsForScreenReaders();

    showTripCharacteristic();
    mirrorStatus(ui->status, ui->sw, ui->Label3);
    // Drawn after all wiring so the first view already matches the module's config and markers.
    showConfig();
    showMarkers();
}

Tparameter_rovo::~Tparameter_rovo()
{
    delete ui;
}

// The check boxes have no text of their own: each is named by the caption beside it.
void Tparameter_rovo::nameFieldsForScreenReaders()
{
    QList<CaptionedField> fields = {{ui->port1_byte2_01, ui->f9, ui->Label2}, {ui->port1_byte2_02, ui->f10, ui->Label2},
                                    {ui->port1_byte2_40, ui->f11, ui->Label2}, {ui->programmieren, ui->f12},
                                    {ui->loeschen, ui->StaticText10}};
    // The caption order is not f1..f8: bit 0x10 is captioned by f3 and 0x20 by f7, the same
    // captions showChannels34 hides together with those boxes.
    QLabel *const captions[] = {ui->f1, ui->f5, ui->f2, ui->f6, ui->f3, ui->f7, ui->f4, ui->f8};   // bits 01 .. 80
    for (int bit = 0; bit < 8; ++bit)
        fields.append({eventBoxes_[bit], captions[bit], ui->Label2});
    nameByCaptions(fields);
}

QPoint Tparameter_rovo::placement(const QSize &workAreaSize, const QSize &outerSize)
{
    return ConfigDialog::placement(workAreaSize, outerSize, QPoint(0, 0));
}

void Tparameter_rovo::oeffnen(ModuleVariant variant)
{
    showOnTop();
    module_.open(variant);
    // Also when the module's state did not change: the controls follow the variant on
    // every opening.
    showChannels34(!module_.channels34Hidden());
}

void Tparameter_rovo::Button1Click()
{
    machinery().read();
}

void Tparameter_rovo::Image2Click()
{
    emit tripCharacteristicRequested();
}

void Tparameter_rovo::Label3Click()
{
    machinery().protocol().statusLine().revealVersion();
}

void Tparameter_rovo::retranslate()
{
    ui->retranslateUi(this);
}

// Only a left-button release counts as a click. Every event, clicks included, is still passed to
// ConfigDialog::eventFilter, whose result is returned.
bool Tparameter_rovo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->Label3)
            userAction([this] { Label3Click(); });
        else if (watched == ui->Image2)
            userAction([this] { Image2Click(); });
    }
    return ConfigDialog::eventFilter(watched, event);
}

// The lambdas below capture a reference to module_.config(), not a copy, so each pick or toggle
// changes the module's config at once.
void Tparameter_rovo::wireUserEdits()
{
    SinglePortConfig &config = module_.config();
    // Channel c's list writes channel c; selectCurrent checks the index against that channel's
    // current list size.
    for (int c = 0; c < singleport::ChannelCount; ++c)
        onUserPick(channelLists_[c], [&config, c](int index) { config.selectCurrent(c, index); });
    onUserPick(ui->abschaltzeit, [&config](int index) { config.selectTripDelay(index); });
    onUserPick(ui->pgood_sel_, [&config](int index) { config.selectPowerGood(index); });
    // The threshold list takes typed text too: text that is one of its entries selects
    // that entry, any other text leaves the list without a selection.
    connect(ui->pgood_sel_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // Text changes arriving during a showing() pass are not user edits and are ignored.
        if (isShowing())
            return;
        userEdit(
            [this, text](bool late) {
                module_.config().selectPowerGood(ui->pgood_sel_->findText(text, Qt::MatchExactly));
                if (!late)
                    return;
                // Typed while a reply was awaited: the text stays as typed over what came.
                showConfig();
                showing([this, &text] { ui->pgood_sel_->setEditText(text); });
            },
            false);
    });

    for (int bit = 0; bit < 8; ++bit) {
        // Bit 3, for example, gives mask 0x08, the box port1_byte1_08.
        const quint8 mask = quint8(1u << bit);
        onUserToggle(eventBoxes_[bit], [&config, mask] { return config.event(mask); },
                     [&config, mask](bool checked) { config.setEvent(mask, checked); });
    }
    // A pointer to a bool member lets one helper wire each of the five flag boxes: the getter
    // reads config.*member and the setter writes it.
    const auto flag = [this, &config](QCheckBox *box, bool SinglePortConfig::*member) {
        onUserToggle(box, [&config, member] { return config.*member; },
                     [&config, member](bool checked) { config.*member = checked; });
    };
    flag(ui->port1_byte2_01, &SinglePortConfig::lowInputVoltage);
    flag(ui->port1_byte2_02, &SinglePortConfig::hardwareFault);
    flag(ui->loeschen, &SinglePortConfig::releaseTripped);
    flag(ui->port1_byte2_40, &SinglePortConfig::invertOutput);
    flag(ui->programmieren, &SinglePortConfig::allowProgramming);
}

// The whole redraw runs inside showing(), so handlers that check isShowing() ignore the widget
// changes it makes.
void Tparameter_rovo::showConfig()
{
    const SinglePortConfig &config = module_.config();
    showing([&] {
        for (int c = 0; c < singleport::ChannelCount; ++c) {
            QComboBox *list = channelLists_[c];
            // A list is rebuilt only when its size differs, so an unchanged list keeps its items;
            // a size of 11 gives currentLimitItems(10), which is "OFF", "1" .. "10".
            if (list->count() != config.channelListSize[c]) {
                list->clear();
                list->addItems(singleport::currentLimitItems(config.channelListSize[c] - 1));
            }
            list->setCurrentIndex(config.channel[c]);
        }
        ui->pgood_sel_->setCurrentIndex(config.powerGood);
        // With no power-good selection the editable list's text is emptied too, so no earlier
        // typed text stays beside an empty selection.
        if (config.powerGood < 0)
            ui->pgood_sel_->setEditText(QString());
        ui->abschaltzeit->setCurrentIndex(config.tripDelay);
        for (int bit = 0; bit < 8; ++bit)
            eventBoxes_[bit]->setChecked(config.event(quint8(1u << bit)));
        ui->port1_byte2_01->setChecked(config.lowInputVoltage);
        ui->port1_byte2_02->setChecked(config.hardwareFault);
        ui->loeschen->setChecked(config.releaseTripped);
        ui->port1_byte2_40->setChecked(config.invertOutput);
        ui->programmieren->setChecked(config.allowProgramming);
    });
}

void Tparameter_rovo::showMarkers()
{
    const singleport::Markers &markers = module_.markers();
    for (int c = 0; c < singleport::ChannelCount; ++c)
        channelMarkers_[c]->setVisible(markers.channel[c]);
    ui->error_pg->setVisible(markers.powerGood);
    ui->ab_error->setVisible(markers.tripDelay);
}

// Channels 3 and 4 are hidden or shown together: both lists, their row labels, the event captions
// f3, f4, f7, f8 and the boxes for masks 0x10 .. 0x80.
void Tparameter_rovo::showChannels34(bool shown)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->k3_sel, ui->k4_sel, ui->Label13, ui->Label14, ui->f3, ui->f4, ui->f7, ui->f8,
             ui->port1_byte1_10, ui->port1_byte1_20, ui->port1_byte1_40, ui->port1_byte1_80})
        w->setVisible(shown);
}

void Tparameter_rovo::showTripCharacteristic()
{
    // Drawn proportionally into the picture's area, from its top left corner.
    ui->Image2->setPixmap(svgPicture(QString::fromLatin1(TripCharacteristicPicture), ui->Image2->width(),
                                     ui->Image2->height(), devicePixelRatioF()));
}
