/* Brindlework skin: a Qt style sheet. Warm paper tones with tawny accents. */

QWidget#Form1 {
    background-color: #f4efe6;
}

QGroupBox {
    background-color: #f4efe6;
    border: 1px solid #c9b79c;
    border-radius: 4px;
    margin-top: 8px;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 4px;
    color: #5a3d1e;
}

QPushButton {
    color: #3b2812;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbf6ee, stop:1 #eadbc4);
    border: 1px solid #b08a5a;
    border-radius: 4px;
    padding: 2px 8px;
}
QPushButton:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fffaf2, stop:1 #f2e3c9);
    border-color: #8a6234;
}
QPushButton:pressed {
    background-color: #e2cfb0;
}
QPushButton:disabled {
    color: #a89a88;
    border-color: #d4c6b2;
}

QRadioButton {
    background-color: #f4efe6;
    color: #3b2812;
}

QLineEdit {
    background-color: #ffffff;
    border: 1px solid #c9b79c;
    border-radius: 3px;
    padding: 1px 4px;
    selection-background-color: #b08a5a;
}
QLineEdit:disabled {
    background-color: #efe9df;
    color: #a89a88;
}

QTreeWidget {
    background-color: #ffffff;
    border: 1px solid #c9b79c;
    selection-background-color: #c8a06a;
    selection-color: #1e140a;
}
QHeaderView::section {
    background-color: #eadbc4;
    color: #3b2812;
    border: none;
    border-right: 1px solid #c9b79c;
    border-bottom: 1px solid #c9b79c;
    padding: 2px 6px;
}
