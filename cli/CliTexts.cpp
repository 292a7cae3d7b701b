/*
 * Holds tlm-cli's fixed texts, each a TextPair of a Russian and an English form that Tr chooses
 * between by the interface language. Usage is the whole --help text; the rest are messages,
 * progress titles and table headers that the command files use. A %1 or %2 in a text is filled by
 * the caller with QString::arg, so callers and texts must agree on how many placeholders there are
 * and in what order.
 */
#include "cli/CliTexts.h"

namespace CliTexts {

// The Russian and English forms list the same commands, filters, sample fields, options and exit
// statuses in the same order, so a command added to one must go into the other too. The status
// numbers at the end are literal text and do not come from CliExitCodes; they have to be kept
// equal to its values by hand. The sample fields and journal filters paragraphs describe options
// that several journal commands share.
const TextPair Usage = {
    QStringLiteral("Использование: tlm-cli [--lang ru|en] [--timeout СЕКУНДЫ] КОМАНДА [АРГУМЕНТЫ]\n"
                   "\n"
                   "Команды:\n"
                   "  read [-o ФАЙЛ]            считать архив прибора в файл проекта (.tl), книгу (.xlsx)\n"
                   "                            или CSV (.csv) по расширению; без -o — текст с табуляциями\n"
                   "                            на стандартный вывод\n"
                   "  convert ВХОД.tl ВЫХОД     файл проекта в .xlsx, .csv или .tl\n"
                   "  convert --json ВХОД.tl [ВЫХОД]  измерения файла проекта в JSON\n"
                   "  materials [--json]        таблица материалов прибора\n"
                   "  set-clock                 установить часы прибора по часам компьютера\n"
                   "  screenshot ВЫХОД          снимок экрана прибора в .png или .bmp\n"
                   "  stats ВХОД.tl             статистика по материалам файла проекта\n"
                   "  journal import ФАЙЛ...    добавить в журнал измерений файлы проекта (.tl) и CSV\n"
                   "  journal list [--json] [-o ФАЙЛ]\n"
                   "                            измерения журнала: текст с табуляциями, JSON или файл\n"
                   "  journal stats             статистика журнала по материалам\n"
                   "  journal export -o ФАЙЛ    измерения журнала в .tl, .xlsx или .csv\n"
                   "  journal withdraw --ids НОМЕРА --reason ТЕКСТ\n"
                   "                            изъять измерения (из списков, подсчётов и образцов; они\n"
                   "                            остаются в журнале); remove — то же\n"
                   "  journal put-back --ids НОМЕРА --reason ТЕКСТ\n"
                   "                            вернуть изъятые измерения\n"
                   "  journal history [--ids НОМЕРА | --sample ИМЯ] [--json]\n"
                   "                            история изменений: когда, кто, что, было → стало, почему\n"
                   "  journal verify            сверить журнал с его историей (код 8, если не сходится)\n"
                   "  journal grant РОЛЬ reader|technician|head\n"
                   "                            дать роли входа PostgreSQL права в журнале лаборатории\n"
                   "  journal note --ids НОМЕРА ТЕКСТ | --clear\n"
                   "                            примечание измерений (или без него), с записью в историю\n"
                   "  journal check             проверить журнал целиком (повреждён: статус 8)\n"
                   "  journal send              отправить измерения, ждущие в очереди, когда сервер журнала\n"
                   "                            не отвечал (ждут ещё: статус 8)\n"
                   "  journal sample add ИМЯ [ОТБОР] [ПОЛЯ]\n"
                   "                            образец из отобранных измерений\n"
                   "  journal sample set ИМЯ [ПОЛЯ] [--new-name ИМЯ]\n"
                   "                            изменить указанные поля образца\n"
                   "  journal sample list [--json]\n"
                   "                            образцы журнала с их результатами\n"
                   "  journal sample show ИМЯ [--json]\n"
                   "                            поля образца, результаты, критерий Граббса, измерения\n"
                   "  journal sample exclude|include ИМЯ --ids НОМЕРА --reason ТЕКСТ\n"
                   "                            исключить измерения из расчёта образца или вернуть\n"
                   "  journal protocol ИМЯ -o ФАЙЛ.pdf [--lab-name ТЕКСТ --lab-address ТЕКСТ]\n"
                   "                            проект протокола испытаний образца (без номера) в PDF\n"
                   "                            на языке --lang\n"
                   "  journal protocol issue ИМЯ [-o ФАЙЛ.pdf] [--reason ТЕКСТ] [--despite-warnings]\n"
                   "                            выпустить протокол: следующий номер года или новая\n"
                   "                            редакция (с причиной); PDF хранится в журнале\n"
                   "  journal protocol get НОМЕР [--revision N] -o ФАЙЛ.pdf\n"
                   "                            выпущенная редакция байт в байт (по умолчанию последняя)\n"
                   "  journal protocol verify НОМЕР [--revision N] ФАЙЛ.pdf\n"
                   "                            является ли файл выпущенной редакцией байт в байт\n"
                   "  journal protocol list [ИМЯ]  выпущенные протоколы и их редакции\n"
                   "  lab show [--json]         лаборатория и реестр приборов\n"
                   "  lab set [--name ТЕКСТ --address ТЕКСТ --accreditation НОМЕР --checked-by ФИО\n"
                   "          --head ФИО --method ТЕКСТ --check-interval ДНИ --reason ТЕКСТ]\n"
                   "                            изменить сведения о лаборатории\n"
                   "  lab meter add|set ВЕРСИЯ [--serial НОМЕР --certificate НОМЕР --valid-until ДАТА\n"
                   "          --error-limit ПРОЦЕНТ]  прибор реестра по тексту его версии\n"
                   "  lab meter list [--json]   реестр приборов\n"
                   "  journal reference add ИМЯ --value λ --uncertainty U [--certificate ТЕКСТ\n"
                   "                            --valid-until ДАТА]  эталон (U при k = 2)\n"
                   "  journal reference set ИМЯ [--value λ --uncertainty U --certificate ТЕКСТ\n"
                   "                            --valid-until ДАТА]  изменить эталон\n"
                   "  journal reference list [--json]  эталоны журнала\n"
                   "  journal check add ИМЯ --reference ЭТАЛОН --meter ВЕРСИЯ [ОТБОР] [--operator ФИО\n"
                   "                            --notes ТЕКСТ]  проверка прибора по эталону, E_n\n"
                   "  journal checks [--meter ВЕРСИЯ] [--reference ЭТАЛОН] [--json]\n"
                   "                            проверки с E_n и итогом; предупреждения о приборах\n"
                   "  journal control-chart --meter ВЕРСИЯ --reference ЭТАЛОН -o ФАЙЛ.pdf|.svg|.png\n"
                   "                            контрольная карта прибора по эталону\n"
                   "\n"
                   "Поля образца: --sample-id ШИФР, --sample-material НАЗВАНИЕ (иначе --material отбора),\n"
                   "--operator ФИО, --received ДАТА, --customer ТЕКСТ, --density КГ/М3, --moisture ПРОЦЕНТ\n"
                   "или --mass-wet Г и --mass-dry Г, --conditioning ТЕКСТ, --ambient-temperature °C,\n"
                   "--ambient-humidity ПРОЦЕНТ, --method ТЕКСТ, --deviations ТЕКСТ, --notes ТЕКСТ,\n"
                   "--meter ВЕРСИЯ; пустое значение очищает поле.\n"
                   "\n"
                   "Отбор в журнале: --material НАЗВАНИЕ (на любом из двух языков), --from ДАТА,\n"
                   "--to ДАТА (ГГГГ-ММ-ДД или ДД.ММ.ГГГГ), --min ЧИСЛО, --max ЧИСЛО, --text ТЕКСТ\n"
                   "(часть названия материала или примечания), --ids НОМЕРА (номера журнала из\n"
                   "journal list --json, через запятую и диапазоны: 1,2,7-9).\n"
                   "\n"
                   "Параметры:\n"
                   "  --json                    read, convert, stats, materials: JSON, числа как числа,\n"
                   "                            моменты в ISO 8601 (2017-03-05T09:07:03); также journal list,\n"
                   "                            sample list, sample show, lab show и lab meter list\n"
                   "  --iso                     текст с табуляциями и CSV: десятичная точка, даты\n"
                   "                            2017-03-05 и время 09:07:03 при любых региональных настройках\n"
                   "  --lang ru|en              язык сообщений и заголовков таблиц (по умолчанию ru)\n"
                   "  --timeout СЕКУНДЫ         сколько ждать прибор, если он не найден или не отвечает\n"
                   "                            (по умолчанию 10)\n"
                   "  --force                   заменить и файл только для чтения\n"
                   "  --journal АДРЕС           журнал: путь, sqlite:ПУТЬ или postgresql://… (по умолчанию\n"
                   "                            TLM_JOURNAL, настройка окна или\n"
                   "                            $XDG_DATA_HOME/tlm/journal.sqlite)\n"
                   "  --no-journal              read не добавляет считанное в журнал\n"
                   "  -h, --help                эта справка\n"
                   "  -V, --version             версия программы\n"
                   "\n"
                   "Коды завершения: 0 успех, 1 прочая ошибка, 2 неверная командная строка, 3 прибор\n"
                   "не найден, 4 нет доступа к прибору, 5 ошибка связи, 6 файл не читается или\n"
                   "не записывается, 7 прибор занят другой программой, 8 журнал не открывается,\n"
                   "не пополняется или не сходится со своей историей.\n"),
    QStringLiteral("Usage: tlm-cli [--lang ru|en] [--timeout SECONDS] COMMAND [ARGUMENTS]\n"
                   "\n"
                   "Commands:\n"
                   "  read [-o FILE]            read the meter's archive into a project file (.tl), a\n"
                   "                            workbook (.xlsx) or CSV (.csv) by the extension; without\n"
                   "                            -o, tab-separated text on standard output\n"
                   "  convert IN.tl OUT         a project file into .xlsx, .csv or .tl\n"
                   "  convert --json IN.tl [OUT]  the measurements of a project file as JSON\n"
                   "  materials [--json]        the meter's material table\n"
                   "  set-clock                 set the meter's clock from the computer's\n"
                   "  screenshot OUT            the meter's display as .png or .bmp\n"
                   "  stats IN.tl               per-material statistics of a project file\n"
                   "  journal import FILE...    add project files (.tl) and CSV to the journal of measurements\n"
                   "  journal list [--json] [-o FILE]\n"
                   "                            the journal's measurements: tab-separated, JSON or a file\n"
                   "  journal stats             per-material statistics of the journal\n"
                   "  journal export -o FILE    the journal's measurements into .tl, .xlsx or .csv\n"
                   "  journal withdraw --ids IDS --reason TEXT\n"
                   "                            withdraw measurements (from lists, counts and samples; they\n"
                   "                            stay in the journal); remove: the same\n"
                   "  journal put-back --ids IDS --reason TEXT\n"
                   "                            put withdrawn measurements back\n"
                   "  journal history [--ids IDS | --sample NAME] [--json]\n"
                   "                            the history of changes: when, who, what, before → after, why\n"
                   "  journal verify            check the journal against its history (status 8 if it does not match)\n"
                   "  journal grant ROLE reader|technician|head\n"
                   "                            give a PostgreSQL login role its rights in a lab's journal\n"
                   "  journal note --ids IDS TEXT | --clear\n"
                   "                            the measurements' notes (or none), each change in the history\n"
                   "  journal check             check the whole journal (damaged: status 8)\n"
                   "  journal send              send the measurements waiting in the queue since the journal's\n"
                   "                            server did not answer (some still wait: status 8)\n"
                   "  journal sample add NAME [FILTERS] [FIELDS]\n"
                   "                            a sample of the measurements found\n"
                   "  journal sample set NAME [FIELDS] [--new-name NAME]\n"
                   "                            change the sample's fields given\n"
                   "  journal sample list [--json]\n"
                   "                            the journal's samples with their results\n"
                   "  journal sample show NAME [--json]\n"
                   "                            the sample's fields, results, Grubbs' test, measurements\n"
                   "  journal sample exclude|include NAME --ids IDS --reason TEXT\n"
                   "                            leave measurements out of the sample's figures, or back\n"
                   "  journal protocol NAME -o FILE.pdf [--lab-name TEXT --lab-address TEXT]\n"
                   "                            a draft of the sample's test report (no number) as PDF\n"
                   "                            in the --lang language\n"
                   "  journal protocol issue NAME [-o FILE.pdf] [--reason TEXT] [--despite-warnings]\n"
                   "                            issue the report: the year's next number or a new\n"
                   "                            revision (with a reason); the PDF is kept in the journal\n"
                   "  journal protocol get NUMBER [--revision N] -o FILE.pdf\n"
                   "                            an issued revision byte for byte (the last by default)\n"
                   "  journal protocol verify NUMBER [--revision N] FILE.pdf\n"
                   "                            whether a file is an issued revision byte for byte\n"
                   "  journal protocol list [NAME]  the issued reports and their revisions\n"
                   "  lab show [--json]         the laboratory and its register of meters\n"
                   "  lab set [--name TEXT --address TEXT --accreditation NUMBER --checked-by NAME\n"
                   "          --head NAME --method TEXT --check-interval DAYS --reason TEXT]\n"
                   "                            change the laboratory's details\n"
                   "  lab meter add|set VERSION [--serial NUMBER --certificate NUMBER --valid-until DATE\n"
                   "          --error-limit PERCENT]  a meter of the register by its version text\n"
                   "  lab meter list [--json]   the register of meters\n"
                   "  journal reference add NAME --value λ --uncertainty U [--certificate TEXT\n"
                   "                            --valid-until DATE]  a reference material (U at k = 2)\n"
                   "  journal reference set NAME [--value λ --uncertainty U --certificate TEXT\n"
                   "                            --valid-until DATE]  change a reference material\n"
                   "  journal reference list [--json]  the journal's reference materials\n"
                   "  journal check add NAME --reference REF --meter VERSION [FILTERS] [--operator NAME\n"
                   "                            --notes TEXT]  a check of a meter on a reference, E_n\n"
                   "  journal checks [--meter VERSION] [--reference REF] [--json]\n"
                   "                            the checks with E_n and result; warnings on the meters\n"
                   "  journal control-chart --meter VERSION --reference REF -o FILE.pdf|.svg|.png\n"
                   "                            the control chart of a meter on a reference\n"
                   "\n"
                   "A sample's fields: --sample-id ID, --sample-material NAME (else the filter's --material),\n"
                   "--operator NAME, --received DATE, --customer TEXT, --density KG/M3, --moisture PERCENT\n"
                   "or --mass-wet G and --mass-dry G, --conditioning TEXT, --ambient-temperature °C,\n"
                   "--ambient-humidity PERCENT, --method TEXT, --deviations TEXT, --notes TEXT,\n"
                   "--meter VERSION; an empty value clears a field.\n"
                   "\n"
                   "Journal filters: --material NAME (in either language), --from DATE, --to DATE\n"
                   "(YYYY-MM-DD or DD.MM.YYYY), --min NUMBER, --max NUMBER, --text TEXT (a part of\n"
                   "a material's name or of the notes), --ids IDS (the journal's numbers from\n"
                   "journal list --json, separated by commas, and ranges: 1,2,7-9).\n"
                   "\n"
                   "Options:\n"
                   "  --json                    read, convert, stats, materials: JSON, numbers as numbers,\n"
                   "                            moments in ISO 8601 (2017-03-05T09:07:03); also journal list,\n"
                   "                            sample list, sample show, lab show and lab meter list\n"
                   "  --iso                     tab-separated text and CSV: a decimal point, dates as\n"
                   "                            2017-03-05 and times as 09:07:03 whatever the desktop\n"
                   "  --lang ru|en              language of messages and table headers (default ru)\n"
                   "  --timeout SECONDS         how long to wait for a meter that is not found or does\n"
                   "                            not answer (default 10)\n"
                   "  --force                   replace a read-only file too\n"
                   "  --journal PLACE           the journal: a path, sqlite:PATH or postgresql://… (default:\n"
                   "                            TLM_JOURNAL, the window's setting or\n"
                   "                            $XDG_DATA_HOME/tlm/journal.sqlite)\n"
                   "  --no-journal              read does not add what it read to the journal\n"
                   "  -h, --help                this help\n"
                   "  -V, --version             the program's version\n"
                   "\n"
                   "Exit status: 0 success, 1 other failure, 2 bad command line, 3 no meter found,\n"
                   "4 no access to the meter, 5 link error, 6 a file cannot be read or written,\n"
                   "7 the meter is busy with another program, 8 the journal cannot be opened or\n"
                   "added to, or does not match its history.\n")};

// A one-line pointer to --help, with no placeholder.
const TextPair UsageHint = {QStringLiteral("tlm-cli --help покажет, как пользоваться программой."),
                            QStringLiteral("tlm-cli --help shows how to use the program.")};

// %1 the number of seconds waited for the meter. The lsusb command in the text is meant to be
// copied and run as it stands, so its device IDs must match the meter the program looks for.
const TextPair NoMeter = {
    QStringLiteral("Прибор не найден за %1 с. Проверьте подключение: прибор включён, кабель вставлен, "
                   "`lsusb -d 03eb:0210` выводит одну строку."),
    QStringLiteral("No meter found within %1 s. Check the connection: the meter is on, the cable is in, "
                   "`lsusb -d 03eb:0210` prints one line.")};

// Names the library file and the package to install; it has no placeholder.
const TextPair NoLibrary = {
    QStringLiteral("Не загружается библиотека libusb-0.1 (libusb-0.1.so.4): установите пакет libusb-0.1-4."),
    QStringLiteral("The libusb-0.1 library (libusb-0.1.so.4) does not load: install the package libusb-0.1-4.")};

// Has no placeholder; the inner quotes of MODE are escaped so they print as part of the example
// rule.
const TextPair NoAccess = {
    QStringLiteral("Нет доступа к прибору (правило 60-tlm.rules). Правило udev пакета "
                   "/usr/lib/udev/rules.d/60-tlm.rules даёт доступ пользователю, сидящему за компьютером: "
                   "отключите прибор и подключите снова. В удалённом сеансе (ssh) нужно своё правило в "
                   "/etc/udev/rules.d/, например с GROUP= и MODE=\"0660\"."),
    QStringLiteral("No access to the meter (udev rule 60-tlm.rules). The package's udev rule "
                   "/usr/lib/udev/rules.d/60-tlm.rules gives access to the user sitting at the computer: "
                   "unplug the meter and plug it in again. A remote session (ssh) needs a rule of the "
                   "site's own in /etc/udev/rules.d/, for example with GROUP= and MODE=\"0660\".")};

// Said when another program opened the meter first; it asks the user to close that program or wait
// for it, then try again.
const TextPair Busy = {
    QStringLiteral("Прибор занят другой программой (она открыла его раньше). Закройте её или дождитесь "
                   "окончания её обмена и повторите."),
    QStringLiteral("The meter is in use by another program (it opened the meter first). Close it or wait "
                   "until its exchange ends, then try again.")};

const TextPair NoMemory = {QStringLiteral("Не хватает памяти для записей архива."),
                           QStringLiteral("Not enough memory for the archive's records.")};

// %1 the number of seconds the meter went without answering.
const TextPair LinkError = {QStringLiteral("Ошибка связи: прибор не отвечает (%1 с)."),
                            QStringLiteral("Link Error: the meter does not answer (%1 s).")};

// Progress titles: RunWithProgress passes one with each operation, and ProgressLine prints it
// followed by a colon and the percent.
const TextPair ReadingArchive = {QStringLiteral("Чтение архива"), QStringLiteral("Reading the archive")};
const TextPair ReadingMaterials = {QStringLiteral("Чтение материалов"), QStringLiteral("Reading the materials")};
const TextPair ReadingScreen = {QStringLiteral("Чтение экрана"), QStringLiteral("Reading the display")};
const TextPair SettingClock = {QStringLiteral("Установка часов"), QStringLiteral("Setting the clock")};
// %1 the number of records; ProgressLine::Show adds it in parentheses, and only when the count is
// above zero.
const TextPair Records = {QStringLiteral("записей: %1"), QStringLiteral("records: %1")};

// ReadArchive says this only when the archive is empty and no record was lost; a read that lost
// records reports the loss instead.
const TextPair EmptyArchive = {QStringLiteral("Данных нет: архив прибора пуст."),
                               QStringLiteral("No Data: the meter's archive is empty.")};

// %1 the file name and %2 the reason. CliOutput::CannotWrite gives the name in native separators
// and the system's error text; Protocol gives the -o name as written and the PDF writer's error.
const TextPair CannotWrite = {QStringLiteral("Не удаётся записать файл \"%1\" (%2)."),
                              QStringLiteral("Cannot write the file \"%1\" (%2).")};

// Has no placeholder; it tells the user that replacing a read-only file needs --force.
const TextPair ForceHint = {QStringLiteral("Файл только для чтения заменяется лишь с параметром --force."),
                            QStringLiteral("A read-only file is replaced only with --force.")};

// %1 the system's reason; CliOutput::Result says it when standard output does not take every byte,
// and the command ends with ceBadFile.
const TextPair CannotWriteOutput = {QStringLiteral("Не удаётся вывести результат (%1)."),
                                    QStringLiteral("Cannot write the output (%1).")};

// %1 a message that comes first, %2 the workbook's name.
const TextPair WorkbookFailed = {QStringLiteral("%1 Книга \"%2\" не записана."),
                                 QStringLiteral("%1 The workbook \"%2\" was not written.")};

// CliOutput::Warn wraps every warning's text in this as %1.
const TextPair Warning = {QStringLiteral("Внимание: %1"), QStringLiteral("Warning: %1")};

// Six columns for an old-generation meter: number, the two names, then the three values that
// MaterialsText takes from grid columns 2 to 4 and that JSON calls min, max and power.
const TextPair MaterialsHeaderOld = {
    QStringLiteral("№\tНазвание\tName\tМинимум, Вт/(м*К)\tМаксимум, Вт/(м*К)\tМощность, Вт"),
    QStringLiteral("№\tНазвание\tName\tMinimum, W/(m*K)\tMaximum, W/(m*K)\tPower, W")};
// Four columns for a new-generation meter: number, the two names and the one value from grid
// column 2, which JSON calls expected.
const TextPair MaterialsHeaderNew = {QStringLiteral("№\tНазвание\tName\tОжидаемое значение, Вт/(м*К)"),
                                     QStringLiteral("№\tНазвание\tName\tExpected value, W/(m*K)")};

} // namespace CliTexts
