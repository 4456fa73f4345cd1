// kvr-bare-dialog: the smallest Qt Widgets window of the main window's size,
// built with the program's flags; startup-time.sh measures the program
// against it.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Bare dialog"));
  dialog.resize(QSize(1022, 691));  // the main window's size in pixels
  auto* label = new QLabel(QStringLiteral("Benutzername:"), &dialog);
  label->move(16, 220);
  auto* button = new QPushButton(QStringLiteral("Scanner auslesen"), &dialog);
  button->move(16, 340);
  dialog.show();
  return application.exec();
}
