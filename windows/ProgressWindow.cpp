#include "windows/ProgressWindow.h"

#include "link/ExchangeWorker.h"
#include "texts/WorkerTexts.h"
#include "windows/HelpWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    GiveHelpPage(this, QStringLiteral("reading.html"));
    setFixedSize(338, 40);
    // The worker's first step, shown from the first moment: the worker
    // re-titles the window only when it gets to it.
    setWindowTitle(Tr(WorkerTexts::Connection));
    // Laid out for the 8-point sans serif of 11 pixels, like the main window:
    // the status line has 16 pixels between its top and the bottom edge.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    CGauge1 = new QProgressBar(this);
    CGauge1->setGeometry(0, 0, 337, 17);
    CGauge1->setRange(0, 100);
    CGauge1->setValue(0);
    CGauge1->setAlignment(Qt::AlignCenter);
    // A flat gauge whose percentage stays readable over the bar.
    CGauge1->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; color: black; }"
                                          "QProgressBar::chunk { background: #8fb0e8; }"));
    Label1 = new QLabel(this);
    Label1->setGeometry(3, 24, 264, 16);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Button1 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setGeometry(269, 19, 69, 21);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::Follow(BMTreadUSB* worker)
{
    worker_ = worker;
}

void TForm2::Button1Click()
{
    if (worker_)
        worker_->Cancel();
}
