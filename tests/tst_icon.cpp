#include "shell/Icon.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cstdlib>

// The installed icons are rendered from a hand-written SVG; they must show the picture the
// program draws in its own windows.
class TestIcon : public QObject
{
    Q_OBJECT
private slots:
    void everySizeIsRendered_data();
    void everySizeIsRendered();
    void renderedIconIsTheProgramsPicture();
};

namespace {

// The build's icons, or with QUILLMOOR_ICON_DIR those of an icon theme folder such as an
// installed package's share/icons/hicolor.
QString iconFile(int size)
{
    QString folder = qEnvironmentVariable("QUILLMOOR_ICON_DIR");
    if (folder.isEmpty()) {
        folder = QStringLiteral(QUILLMOOR_ICON_DIR);
    }
    return QStringLiteral("%1/%2x%2/apps/" QUILLMOOR_APP_ID ".png").arg(folder).arg(size);
}

// Mean difference over all pixels and channels, 0 (same) to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

void TestIcon::everySizeIsRendered_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QTest::newRow(qPrintable(QString::number(size))) << size;
    }
}

void TestIcon::everySizeIsRendered()
{
    QFETCH(int, size);
    QImage icon;
    QVERIFY2(icon.load(iconFile(size)), qPrintable(iconFile(size)));
    QCOMPARE(icon.size(), QSize(size, size));
    // Not blank: the corner above the legends is black, a cell is red.
    QCOMPARE(QColor(icon.pixel(0, 0)), QColor(Qt::black));
    QCOMPARE(QColor(icon.pixel(size * 7 / 8, size * 7 / 8)), QColor(170, 0, 0));
}

void TestIcon::renderedIconIsTheProgramsPicture()
{
    // The SVG is written at 256 pixels, so there the two drawings agree but for antialiasing;
    // a changed colour or a moved quill shows as a difference of 2 or more.
    QImage icon;
    QVERIFY(icon.load(iconFile(256)));
    const double difference = meanDifference(icon, programPicture(256, 256).toImage());
    QVERIFY2(difference < 0.5, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
