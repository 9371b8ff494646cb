// The texts of the loading, legal-terms, setup, sign-in and recovery screens
// and of the recovery-key dialog, by language.
import { labelTable } from "../../kit/labelTable";

export const loadingLabels = labelTable(
  { title: "Loading", intro: "Preparing the local database..." },
  { title: "Cargando", intro: "Preparando la base de datos local..." },
);

export const legalTermsLabels = labelTable(
  {
    eyebrow: "Legal terms",
    title: "Before using Pennaroy",
    intro:
      "To continue, you must read and accept that use of the application is the full responsibility of the church and the person using it.",
    language: "Language",
    version: "Terms version",
    checkbox:
      "I have read, understand, and accept these legal terms. I agree that I use the application at my own responsibility.",
    accept: "Accept and continue",
    decline: "Decline and close",
  },
  {
    eyebrow: "Condiciones legales",
    title: "Antes de usar Pennaroy",
    intro:
      "Para continuar, debes leer y aceptar que el uso de la aplicación ocurre bajo responsabilidad completa de la iglesia y de la persona que la usa.",
    language: "Idioma",
    version: "Versión de condiciones",
    checkbox:
      "He leído, entiendo y acepto estas condiciones legales. Acepto que uso la aplicación bajo mi propia responsabilidad.",
    accept: "Aceptar y continuar",
    decline: "No aceptar y cerrar",
  },
);

export const legalMessages = labelTable(
  {
    notTicked: "You must check that you read and accept the terms before using the application.",
    notRecorded: "Could not record legal terms acceptance.",
    quitFailed: "You cannot continue without accepting the terms. Close the application to exit. Detail: {error}",
  },
  {
    notTicked: "Debes marcar que leíste y aceptas las condiciones para usar la aplicación.",
    notRecorded: "No se pudo registrar la aceptación de condiciones.",
    quitFailed: "No se puede continuar sin aceptar las condiciones. Cierra la aplicación para salir. Detalle: {error}",
  },
);

export const setupLabels = labelTable(
  {
    firstLaunch: "First launch",
    title: "Set up Pennaroy",
    intro:
      "Enter the basic church information and create the first treasurer account. This is now saved in local SQLite.",
    churchInformation: "Church information",
    churchName: "Church name *",
    churchNamePlaceholder: "Demo Church",
    address: "Address *",
    addressPlaceholder: "123 Main Street",
    city: "City *",
    state: "State *",
    zipCode: "ZIP code *",
    phone: "Phone",
    email: "Email",
    defaultLanguage: "Default language",
    dateFormat: "Date format",
    autoDateFormat: "Automatic by language",
    monthDayYear: "Month/Day/Year",
    dayMonthYear: "Day/Month/Year",
    yearMonthDay: "Year-Month-Day",
    english: "English",
    spanish: "Spanish",
    firstUser: "First user",
    fullName: "Full name *",
    username: "Username *",
    password: "Password *",
    confirmPassword: "Confirm password *",
    createAndContinue: "Create and continue",
  },
  {
    firstLaunch: "Primer inicio",
    title: "Configurar Pennaroy",
    intro:
      "Escribe la información básica de la iglesia y crea la primera cuenta del tesorero. Estos datos se guardarán localmente en SQLite.",
    churchInformation: "Información de la iglesia",
    churchName: "Nombre de la iglesia *",
    churchNamePlaceholder: "Iglesia de ejemplo",
    address: "Dirección *",
    addressPlaceholder: "123 Calle Principal",
    city: "Ciudad *",
    state: "Estado *",
    zipCode: "Código postal *",
    phone: "Teléfono",
    email: "Correo electrónico",
    defaultLanguage: "Idioma predeterminado",
    dateFormat: "Formato de fecha",
    autoDateFormat: "Automático según idioma",
    monthDayYear: "Mes/Día/Año",
    dayMonthYear: "Día/Mes/Año",
    yearMonthDay: "Año-Mes-Día",
    english: "Inglés",
    spanish: "Español",
    firstUser: "Primer usuario",
    fullName: "Nombre completo *",
    username: "Usuario *",
    password: "Contraseña *",
    confirmPassword: "Confirmar contraseña *",
    createAndContinue: "Crear y continuar",
  },
);

export const loginLabels = labelTable(
  {
    title: "Sign in",
    intro: "Use the local treasurer account saved in SQLite.",
    username: "Username",
    password: "Password",
    signIn: "Sign in",
    forgotPassword: "Forgot password",
    recoveryIntro: "Use the recovery key saved during setup or from Settings.",
    recoveryKey: "Recovery key",
    newPassword: "New password",
    confirmPassword: "Confirm new password",
    resetPassword: "Reset password",
  },
  {
    title: "Iniciar sesión",
    intro: "Usa la cuenta local del tesorero guardada en SQLite.",
    username: "Usuario",
    password: "Contraseña",
    signIn: "Iniciar sesión",
    forgotPassword: "Olvidé mi contraseña",
    recoveryIntro: "Usa la clave de recuperación guardada durante la configuración inicial o desde Configuración.",
    recoveryKey: "Clave de recuperación",
    newPassword: "Nueva contraseña",
    confirmPassword: "Confirmar nueva contraseña",
    resetPassword: "Restablecer contraseña",
  },
);

// The recovery form's own checks and its success line (the English success
// line is the core's answer itself).
export const recoveryMessages = labelTable(
  {
    username: "Enter the username.",
    recoveryKey: "Enter the recovery key.",
    short: "New password must be at least 8 characters.",
    mismatch: "New password and confirmation do not match.",
  },
  {
    username: "Escribe el usuario.",
    recoveryKey: "Escribe la clave de recuperación.",
    short: "La nueva contraseña debe tener al menos 8 caracteres.",
    mismatch: "La nueva contraseña y la confirmación no coinciden.",
  },
);

export const recoverySuccessSpanish = "Contraseña restablecida. Guarda la nueva clave de recuperación.";

// The title and message of the recovery-key dialog: the first key after setup,
// and a new key after a recovery or a rotation.
export const recoveryKeyNotices = labelTable(
  {
    firstTitle: "Recovery key",
    firstMessage: "Save this key now. It is shown once and can reset the password if it is forgotten.",
    newTitle: "New recovery key",
    newMessage: "The previous key no longer works. Save this new key now.",
  },
  {
    firstTitle: "Clave de recuperación",
    firstMessage: "Guarda esta clave ahora. Se muestra una sola vez y permite restablecer la contraseña si se olvida.",
    newTitle: "Nueva clave de recuperación",
    newMessage: "La clave anterior ya no sirve. Guarda esta nueva clave ahora.",
  },
);

export const recoveryKeyDialogLabels = labelTable(
  {
    warning: "We cannot show this key again. Store it somewhere safe outside this computer.",
    copy: "Copy key",
    copied: "Copied",
    saved: "I saved it",
  },
  {
    warning: "No podemos mostrar esta clave otra vez. Guárdala en un lugar seguro fuera de esta computadora.",
    copy: "Copiar clave",
    copied: "Copiada",
    saved: "Ya la guardé",
  },
);

export const restartNoticeLabels = labelTable(
  { text: "The window was restarted after a problem. Anything not saved was lost." },
  { text: "La ventana se reinició después de un problema. Se perdió lo que no estaba guardado." },
);

// The fixed legal text, paragraph by paragraph: the notice follows its bold lead.
export const legalCopyLabels = labelTable(
  {
    noticeLead: "Important notice:",
    notice:
      "Pennaroy is provided as a local administrative and accounting support tool to help record, organize, and report the church's financial information. The application is not a substitute for professional accounting, tax, legal, audit, cybersecurity, or compliance advice.",
    responsibility:
      "The user, the church, its officers and administrators, and anyone who uses the application are solely responsible for verifying the data entered, reviewing reports before using them, keeping secure backups, protecting passwords, controlling access to the computer, complying with applicable laws, and setting appropriate internal procedures.",
    liability:
      "The developers, distributors, contributors, and providers assume no responsibility or liability for data loss, entry errors, incorrect reports, misuse, unauthorized access, stolen or lost passwords, device failure, incorrect restores, financial decisions, tax consequences, internal disputes, direct or indirect damages, lost profits, third-party claims, or any other harm arising from the use of the application, the inability to use it, or reliance on it.",
    acceptance:
      "By using the application, you accept that you use it at your own risk and that important information should be reviewed by authorized personnel and, when appropriate, by qualified professionals. If you do not agree with these terms, do not use the application with real data.",
  },
  {
    noticeLead: "Aviso importante:",
    notice:
      "Pennaroy se ofrece como una herramienta local de apoyo administrativo y contable para registrar, organizar y reportar la información financiera de la iglesia. La aplicación no sustituye asesoría profesional contable, fiscal, legal, de auditoría, de ciberseguridad ni de cumplimiento normativo.",
    responsibility:
      "El usuario, la iglesia, sus oficiales y administradores, y cualquier persona que use la aplicación son los únicos responsables de verificar los datos ingresados, revisar los reportes antes de usarlos, mantener copias de seguridad seguras, proteger las contraseñas, controlar el acceso a la computadora, cumplir las leyes aplicables y establecer procedimientos internos adecuados.",
    liability:
      "Los desarrolladores, distribuidores, colaboradores y proveedores no asumen responsabilidad alguna por pérdida de datos, errores de captura, reportes incorrectos, mal uso, accesos no autorizados, contraseñas robadas o perdidas, fallas del equipo, restauraciones incorrectas, decisiones financieras, consecuencias fiscales, disputas internas, daños directos o indirectos, lucro cesante, reclamaciones de terceros ni cualquier otro perjuicio derivado del uso de la aplicación, de la imposibilidad de usarla o de la confianza depositada en ella.",
    acceptance:
      "Usar la aplicación significa aceptar que se usa bajo su propio riesgo y que la información importante debe ser revisada por personal autorizado y, cuando corresponda, por profesionales calificados. Si no está de acuerdo con estas condiciones, no use la aplicación para datos reales.",
  },
);
