/*
 * An information dialog showing two SVG pictures from the compiled-in resources, fixed contact
 * texts, and two labels that open the mail address or the web address on a left click. The labels
 * have no click signal of their own, so an event filter installed on them routes the click to
 * StaticText7Click or StaticText8Click. Those go through openAddress, a replaceable function that
 * by default hands the URL to the desktop. The version line is set from outside through
 * setVersionText.
 */
#include "information/info.h"
#include "ui_info.h"

#include "grafik/svgpicture.h"

#include <QDesktopServices>
#include <QMouseEvent>

static void initResources()
{
    // Registers the resource file named information, so the :/pictures paths below resolve; it has
    // to run before svgPicture is called.
    Q_INIT_RESOURCE(information);
}

const QString TInfo::MailAddress = QStringLiteral("info@tarmeno.de");
const QString TInfo::WebAddress = QStringLiteral("https://www.tarmeno.de");

TInfo::TInfo(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , openAddress([](const QUrl &url) { QDesktopServices::openUrl(url); })
    , ui(new Ui::TInfo)
{
    initResources();
    ui->setupUi(this);
    setFixedSize(729, 219);
    move(0, 21);
    const qreal ratio = devicePixelRatioF();
    ui->Image1->setPixmap(svgPicture(QStringLiteral(":/pictures/info_banner.svg"), ui->Image1->width(),
                                     ui->Image1->height(), ratio));
    ui->Image2->setPixmap(svgPicture(QStringLiteral(":/pictures/tarmeno_logo.svg"), ui->Image2->width(),
                                     ui->Image2->height(), ratio));
    // Without these installs the two address labels would never reach eventFilter and would not
    // react to clicks.
    ui->StaticText7->installEventFilter(this);
    ui->StaticText8->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TInfo::Button1Click);
    FormCreate();
}

TInfo::~TInfo()
{
    delete ui;
}

void TInfo::FormCreate()
{
    ui->Image1->show();
    ui->Image2->show();
    ui->pellix_logo1->hide();
    ui->pellix_logo2->hide();
    ui->StaticText2->setText(QStringLiteral("Tarmeno Elektronik GmbH"));
    ui->StaticText3->setText(QStringLiteral("Am Hafen 14"));
    ui->StaticText4->setText(QStringLiteral("D-28217 Bremen, Germany"));
    ui->StaticText5->setText(QStringLiteral("Tel.: +49 (0)421 69 47 30-0"));
    ui->StaticText6->setText(QStringLiteral("Fax: +49 (0)421 69 47 30-99"));
    ui->StaticText7->setText(MailAddress);
    ui->StaticText8->setText(WebAddress);
}

void TInfo::Button1Click()
{
    close();
}

void TInfo::StaticText7Click()
{
    // The mailto: scheme in front makes the desktop open a mail program rather than a browser.
    openAddress(QUrl(QStringLiteral("mailto:") + MailAddress));
}

void TInfo::StaticText8Click()
{
    openAddress(QUrl(WebAddress));
}

bool TInfo::eventFilter(QObject *watched, QEvent *event)
{
    // Only the release of the left button acts, so a right click or a press alone opens nothing.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == ui->StaticText7)
            StaticText7Click();
        else if (watched == ui->StaticText8)
            StaticText8Click();
    }
    // The event is still passed to the base filter, so the labels keep getting their mouse events
    // as usual.
    return QDialog::eventFilter(watched, event);
}

void TInfo::setVersionText(const QString &text)
{
    ui->StaticText1->setText(text);
}
