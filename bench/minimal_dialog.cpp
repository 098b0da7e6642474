// The comparison for the window start benchmark: the least a Qt Widgets program does to
// show one empty dialog.
#include <QApplication>
#include <QDialog>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle("Minimal dialog");
  dialog.resize(523, 605);
  dialog.show();
  return QApplication::exec();
}
