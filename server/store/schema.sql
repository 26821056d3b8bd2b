-- Schema of the reference server's database (SQLite): one account set's business data
-- and the system tables that go with it.
--
-- Names. Tables begin with aa_ (base data), ss_ (sales documents), xt_ (system) or oa_
-- (office); a table's key is its name without the prefix plus "id" and is always its first
-- column, which the client's change-set packer relies on. Lists are read through views
-- named v_ + table + list, bills through v_ + table; dictionaries, settings and lines
-- straight from their tables.
--
-- Declared types decide the dataset type of each column the client receives:
--   integer        Int32: keys, references, flags (1/0) and codes
--   boolean        Boolean: columns the client edits with a check box
--   varchar(n)     WideString of n characters
--   money          Currency (four decimals): prices and amounts of money kept rounded
--   decimal(18,6)  FmtBCD: quantities, weights, areas, factors and the line figures that
--                  the line calculation keeps unrounded
--   date           Date: 'yyyy-mm-dd' text
--   datetime       DateTime: 'yyyy-mm-dd hh:mm:ss' text (never a time stamp type: the
--                  packer would write such a column back without its time)
--   blob           Blob
-- SQLite keeps no type for a computed view column, so every computed column of a view is
-- typed in xt_viewcoltype right after the view.
--
-- Texts default to '' and numbers to 0, because the client leaves empty values out of its
-- inserts. References that the client clears with "=null" are nullable.
--
-- Keys that other rows name without a foreign key (bills, goods, customers, staff) never
-- come back after a delete (autoincrement), so a new record does not inherit the pictures
-- or log rows of a deleted one. Owned detail rows go with their owner (on delete cascade).
--
-- The statements are executed one by one, split at ";" outside strings and comments.

---------------------------------------------------------------------------------------------
-- System
---------------------------------------------------------------------------------------------

-- The account sets an operator can log into (the login dialog's first list, with the
-- condition "a.useflag=0"): sysinfoid is the client's accountid.
create table xt_sysinfo (
    sysinfoid integer primary key,
    accountname varchar(100) not null default '',
    useflag integer not null default 0,
    remark varchar(200) not null default '',
    createdate date
);

-- The registered company (XT_GetUserInfo/): one row, the same for every account set.
create table xt_userinfo (
    userinfoid integer primary key,
    reg_name varchar(200) not null default '',
    reg_linkman varchar(50) not null default '',
    reg_tel varchar(100) not null default '',
    reg_fax varchar(50) not null default '',
    reg_adr varchar(200) not null default '',
    reg_zip varchar(10) not null default ''
);

-- Account-set settings: key/value rows; typeflag 0 holds the settings the client loads
-- after login and shows in the system settings, typeflag 1 the server's own. A remark of
-- exactly "1---是   0---否" marks a yes/no setting whose value is "1" or "0". Keys are
-- compared case-sensitively; when one occurs twice the smaller accountsetid wins.
create table xt_accountset (
    accountsetid integer primary key,
    cfgkey varchar(50) not null,
    cfgvalues varchar(500) not null default '',
    name varchar(100) not null default '',
    remark varchar(200) not null default '',
    typeflag integer not null default 0
);

-- Bill-number rules, one row per kind of number (billtype): billmark, then the date part
-- of codetype ("年", "年月", "月年", "年月日", "月日年" or "自定义" for none) and the
-- serial, which starts at startno and is as wide; separator stands between the parts and,
-- with dateseparator, inside the date. notype and departmentlimit are applied when bills
-- are numbered (departments have their own billmark). example is the client's preview.
create table xt_billconfig (
    billconfigid integer primary key,
    billtype varchar(50) not null default '',
    billmark varchar(20) not null default '',
    codetype varchar(20) not null default '自定义',
    separator varchar(10) not null default '',
    startno varchar(10) not null default '0001',
    dateseparator boolean not null default 0,
    notype boolean not null default 0,
    departmentlimit boolean not null default 0,
    example varchar(100) not null default ''
);

-- Typed columns of the views: SQLite keeps no declared type for a computed column, so the
-- server takes it from here (never read by clients).
create table xt_viewcoltype (
    viewcoltypeid integer primary key,
    viewname varchar(50) not null,
    colname varchar(50) not null,
    coltype varchar(50) not null,
    unique (viewname, colname)
);

-- Logins of client runs (XT_LoginUser/): one row per login GUID, closed by the logout
-- (never read by clients).
create table xt_loginuser (
    loginuserid integer primary key,
    loginguid varchar(38) not null,
    staffid integer not null,
    loginflag integer not null default 0, -- 0 PC client, 1 mobile client
    loginclt varchar(200) not null default '',
    loginmachine varchar(500) not null default '',
    logintime datetime,
    lasttime datetime,
    logouttime datetime,
    loginstatus integer not null default 1 -- 1 logged in, 0 logged out
);
create index xt_loginuser_loginguid on xt_loginuser (loginguid);

-- Stored files (never read by clients): attachments (fileflag 1, under the name the client
-- gave, with the small copies "l_" + name and "s_" + name of pictures) and print templates
-- (fileflag 2, under their PrintFile).
create table xt_filestore (
    filestoreid integer primary key,
    fileflag integer not null,
    filename varchar(100) not null,
    filedata blob,
    updatetime datetime,
    unique (fileflag, filename)
);

-- The server's copy of print styles (PR_File/, PR_Warn/): the columns of the clients' local
-- table printcfg, keyed by PrintFile; the template itself is in xt_filestore. defaultstyle
-- keeps the clients' yes/no form (-1 yes, 0 no). postop is the name of the operator who
-- uploaded it last (as long as a staff name), postdatetime the server's time of that
-- upload, to the second.
create table xt_printcfg (
    printcfgid integer primary key,
    stylename varchar(50) not null default '',
    DefaultName varchar(50) not null default '',
    MydefineName varchar(50) not null default '',
    PrintFile varchar(100) not null,
    curno integer not null default 0,
    flag1 integer not null default 0,
    flag2 integer not null default 0,
    qty integer not null default 2,
    defaultstyle integer not null default 0,
    remark varchar(50) not null default '',
    postop varchar(200) not null default '',
    postaccountid integer not null default 0,
    postdatetime datetime,
    unique (PrintFile)
);

---------------------------------------------------------------------------------------------
-- Departments, staff and rights
---------------------------------------------------------------------------------------------

-- Departments; billmark is the department's own code in bill numbers.
create table aa_department (
    departmentid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    controller varchar(50) not null default '',
    billmark varchar(10) not null default '',
    remark varchar(100) not null default '',
    useflag integer not null default 0
);

-- Staff. An operator is a staff member who may log in (loginflag_p from a PC,
-- loginflag_m from a phone); gly_flag makes him an administrator, whose role text holds
-- "管理员权限". zg_flag, kj_flag, sk_flag and ywy_flag mark supervisors, accountants,
-- collectors and salesmen; useflag 1 means he has left. idlemin and printwayid are the
-- operator's own settings. pwdhash is a libsodium crypto_pwhash_str hash of the login
-- password (never the password itself; NULL for staff without one). updateopid is the
-- staff member who saved the record last.
create table aa_staff (
    staffid integer primary key autoincrement,
    tablecode varchar(50) not null default '',
    name varchar(200) not null default '',
    namecode varchar(200) not null default '',
    phone varchar(100) not null default '',
    birthday date,
    sex varchar(10) not null default '',
    place varchar(50) not null default '',
    education varchar(20) not null default '',
    professional varchar(50) not null default '',
    school varchar(50) not null default '',
    job varchar(50) not null default '',
    departmentid integer,
    entrydate date,
    leavedate date,
    idcard varchar(50) not null default '',
    zip varchar(50) not null default '',
    adr varchar(100) not null default '',
    wxcode varchar(50) not null default '',
    e_mail varchar(50) not null default '',
    qq varchar(50) not null default '',
    remark varchar(500) not null default '',
    gly_flag integer not null default 0,
    zg_flag integer not null default 0,
    kj_flag integer not null default 0,
    sk_flag integer not null default 0,
    ywy_flag integer not null default 0,
    useflag integer not null default 0,
    loginflag_p integer not null default 0,
    loginflag_m integer not null default 0,
    idlemin integer not null default 0,
    printwayid integer,
    pwdhash varchar(128),
    startdate date,
    updatetime datetime,
    updateopid integer
);
create index aa_staff_tablecode on aa_staff (tablecode);

-- Rights: one row per right code granted to a staff member ("01" + module + operation,
-- seven characters; or "zqvsoft", the limit to the own department).
create table xt_authoritydetail (
    authoritydetailid integer primary key,
    staffid integer not null references aa_staff (staffid) on delete cascade,
    tablecode varchar(20) not null default ''
);
create index xt_authoritydetail_staffid on xt_authoritydetail (staffid, tablecode);

-- An operator's column settings of one grid (gridname), one row per column; the same
-- setting columns as the clients' default table s_gridcfg, whose rows the column-settings
-- dialog saves here unchanged. No rows for a grid: the client uses its defaults.
create table aa_stafflvcfg (
    stafflvcfgid integer primary key,
    staffid integer not null references aa_staff (staffid) on delete cascade,
    gridname varchar(50) not null default '',
    s_truecolname varchar(50) not null default '',
    s_bycolname varchar(50) not null default '',
    d_colcaption varchar(50) not null default '',
    m_colcaption varchar(50) not null default '',
    m_colwidth integer not null default 100,
    m_colno integer not null default 0,
    m_showflag boolean not null default 1,
    d_colproperties integer not null default 0,
    d_readonly boolean not null default 1,
    d_decimalplaces integer not null default 0,
    d_coldisplayformat varchar(50) not null default '',
    d_footer boolean not null default 0,
    d_totalfooterkind integer not null default 4,
    d_totalfooterposition integer not null default 0,
    d_groupfooter boolean not null default 0,
    d_groupfooterkind integer not null default 4,
    d_groupfooterposition integer not null default 0,
    d_popupcontrolflag integer not null default 0
);
create index aa_stafflvcfg_staffid on aa_stafflvcfg (staffid, gridname);

---------------------------------------------------------------------------------------------
-- Dictionaries: seventeen kinds in sixteen tables (aa_remark holds two, told apart by
-- typeflag). Records keep the entry's name, not its id. defaultflag marks the entries new
-- bills start with; useflag 1 means stopped.
---------------------------------------------------------------------------------------------

-- 客户区域: customer areas (aa_company.carea_name).
create table aa_carea (
    careaid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 材质列表: materials (texture_name of goods and lines).
create table aa_texture (
    textureid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 产地列表: places of origin (parea_name).
create table aa_parea (
    pareaid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 计量单位: units (unit_name).
create table aa_unit (
    unitid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 品牌列表: brands (brand_name).
create table aa_brand (
    brandid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 颜色列表: colours (color_name).
create table aa_color (
    colorid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 存放仓库: stores (store_name).
create table aa_store (
    storeid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 包装方式: kinds of packing (packingtype_name).
create table aa_packingtype (
    packingtypeid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 批准文号: approval numbers (approvalno_name).
create table aa_approvalno (
    approvalnoid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 送货批号: delivery batch numbers (shph_name of notes; a default for new notes).
create table aa_batchno (
    batchnoid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 交货方式: ways of delivery (jhfs_name; a default for new notes).
create table aa_deliverytype (
    deliverytypeid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 送货车号: delivery vans (shch_name; a default for new notes).
create table aa_carno (
    carnoid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 收款方式: ways of payment (skfs_name of receipts; a default for new receipts).
create table aa_chargetype (
    chargetypeid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 发票类别: kinds of invoice (fplb_name of receipts; a default for new receipts).
create table aa_invoice (
    invoiceid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 单据备注 (typeflag 0, the header remarks m_remark) and 单据说明 (typeflag 1, the line
-- remarks d_remark): longer texts than the other dictionaries.
create table aa_remark (
    remarkid integer primary key,
    name varchar(255) not null default '',
    namecode varchar(255) not null default '',
    typeflag integer not null default 0,
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- 打印通道: print ways an operator picks in his own settings (aa_staff.printwayid).
create table aa_printway (
    printwayid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

-- Warehouses: picked in the one-level lookup panel, which adds none (not one of the
-- seventeen dictionaries).
create table aa_house (
    houseid integer primary key,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    defaultflag integer not null default 0,
    useflag integer not null default 0
);

---------------------------------------------------------------------------------------------
-- Goods and customers
---------------------------------------------------------------------------------------------

-- Goods categories: a tree through parentid (-1 at the top); levelcode is the parent's
-- level code followed by three digits of the category's own, so a subtree is a prefix.
create table aa_goodstype (
    goodstypeid integer primary key,
    parentid integer not null default -1,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    levelcode varchar(100) not null default '',
    tablecode varchar(50) not null default ''
);

-- Customer categories, built like the goods categories.
create table aa_companytype (
    companytypeid integer primary key,
    parentid integer not null default -1,
    name varchar(50) not null default '',
    namecode varchar(50) not null default '',
    levelcode varchar(100) not null default '',
    tablecode varchar(50) not null default ''
);

-- Goods: code, name, specification or model (goodsmodal), the maker's number, the
-- dictionary values by name, six price levels (useprice 0 to 5 of the customer) and the
-- cost price, unit weight, text and number user fields. useflag 1 means stopped.
-- updateop is the name of the operator who saved last.
create table aa_goods (
    goodsid integer primary key autoincrement,
    tablecode varchar(50) not null default '',
    name varchar(200) not null default '',
    namecode varchar(200) not null default '',
    goodsmodal varchar(100) not null default '',
    providerno varchar(50) not null default '',
    goodstypeid integer,
    texture_name varchar(50) not null default '',
    parea_name varchar(50) not null default '',
    unit_name varchar(50) not null default '',
    brand_name varchar(50) not null default '',
    color_name varchar(50) not null default '',
    store_name varchar(50) not null default '',
    packingtype_name varchar(50) not null default '',
    approvalno_name varchar(50) not null default '',
    pdays varchar(50) not null default '',
    barcode varchar(50) not null default '',
    price money not null default 0,
    price2 money not null default 0,
    price3 money not null default 0,
    price4 money not null default 0,
    price5 money not null default 0,
    price6 money not null default 0,
    costprice money not null default 0,
    weight decimal(18,6) not null default 0,
    suserdef1 varchar(50) not null default '',
    suserdef2 varchar(50) not null default '',
    suserdef3 varchar(50) not null default '',
    suserdef4 varchar(50) not null default '',
    suserdef5 varchar(50) not null default '',
    suserdef6 varchar(50) not null default '',
    fuserdef1 decimal(18,6) not null default 0,
    fuserdef2 decimal(18,6) not null default 0,
    fuserdef3 decimal(18,6) not null default 0,
    fuserdef4 decimal(18,6) not null default 0,
    fuserdef5 decimal(18,6) not null default 0,
    fuserdef6 decimal(18,6) not null default 0,
    remark varchar(500) not null default '',
    useflag integer not null default 0,
    startdate date,
    updatetime datetime,
    updateop varchar(50) not null default ''
);
create index aa_goods_tablecode on aa_goods (tablecode);
create index aa_goods_barcode on aa_goods (barcode);
create index aa_goods_goodstypeid on aa_goods (goodstypeid);

-- Customers: contact, tax and bank data, the area by name, the discount factor copied into
-- new lines and the price level their notes use (useprice 0 to 5 the goods' six prices,
-- 6 the latest price, 7 the customer's own price, 8 the customer's latest price).
-- useflag 1 means stopped.
create table aa_company (
    companyid integer primary key autoincrement,
    tablecode varchar(50) not null default '',
    name varchar(200) not null default '',
    namecode varchar(200) not null default '',
    companytypeid integer,
    linkman varchar(50) not null default '',
    phone varchar(100) not null default '',
    wxcode varchar(50) not null default '',
    fax varchar(50) not null default '',
    zip varchar(10) not null default '',
    adr varchar(100) not null default '',
    url varchar(50) not null default '',
    e_mail varchar(50) not null default '',
    qq varchar(50) not null default '',
    taxno varchar(50) not null default '',
    bankno varchar(50) not null default '',
    bank varchar(100) not null default '',
    carea_name varchar(50) not null default '',
    disc decimal(18,6) not null default 1,
    useprice integer not null default 0,
    remark varchar(500) not null default '',
    useflag integer not null default 0,
    startdate date,
    updatetime datetime,
    updateop varchar(50) not null default ''
);
create index aa_company_tablecode on aa_company (tablecode);
create index aa_company_name on aa_company (name);

-- Customer prices: a customer's own price of a goods (price level 7), saved with the goods.
create table aa_goodsprice (
    goodspriceid integer primary key,
    goodsid integer not null references aa_goods (goodsid) on delete cascade,
    companyid integer not null references aa_company (companyid) on delete cascade,
    price money not null default 0,
    remark varchar(255) not null default ''
);
create index aa_goodsprice_goodsid on aa_goodsprice (goodsid, companyid);

---------------------------------------------------------------------------------------------
-- Delivery notes and receipts. billstate 0 待审核, 1 已审核, 2 已作废 (receipts are never
-- voided); only a bill in state 0 is changed. The header keeps the customer's name as
-- written (kh_name) beside its id, and the dictionary and staff values by name. cnamt is
-- the amount in Chinese capitals and f1 .. qy1 its digit boxes: 分, 角, 元, 拾, 佰, 仟, 万,
-- 拾万, 佰万, 仟万, 亿, 拾亿, 佰亿, and 仟亿 with all above.
---------------------------------------------------------------------------------------------

-- Delivery notes. The totals are the sums of the lines; factamt is what the customer owes
-- after the discount discamt. d_rveamt is written equal to factamt by the client; the
-- amount still to be received is v_ss_sale's, which takes the receipts off. emp_date and
-- zf_date are the times of the audit and of the void. The table has no price or
-- saledetailid column, so that the price history's join with its lines stays unambiguous.
-- companykey is the customer key the lists filter and sort on (v_ss_sale's companyid), kept
-- by the server's triggers: the customer record's id, or for a note of a typed name without
-- one the negative of the first such note's id.
create table ss_sale (
    saleid integer primary key autoincrement,
    billcode varchar(50) not null default '',
    billdate date,
    billsource integer not null default 0, -- 0 PC client, 1 mobile client
    billtype integer not null default 0,
    billstate integer not null default 0,
    op_name varchar(50) not null default '',
    companyid integer,
    kh_name varchar(200) not null default '',
    linkman varchar(50) not null default '',
    phone varchar(100) not null default '',
    adr varchar(100) not null default '',
    pactno varchar(50) not null default '',
    m_orderno varchar(50) not null default '',
    shph_name varchar(50) not null default '',
    jhfs_name varchar(50) not null default '',
    shch_name varchar(50) not null default '',
    zg_name varchar(50) not null default '',
    ywy_name varchar(50) not null default '',
    department_name varchar(50) not null default '',
    skfs_name varchar(50) not null default '',
    m_remark varchar(255) not null default '',
    totalqty decimal(18,6) not null default 0,
    totalmarea decimal(18,6) not null default 0,
    totalweight decimal(18,6) not null default 0,
    totaltaxamt decimal(18,6) not null default 0,
    totalamt decimal(18,6) not null default 0,
    totalcostamt decimal(18,6) not null default 0,
    totalprofit decimal(18,6) not null default 0,
    m_t_fuserdef1 decimal(18,6) not null default 0,
    m_t_fuserdef2 decimal(18,6) not null default 0,
    m_t_fuserdef3 decimal(18,6) not null default 0,
    discamt money not null default 0,
    factamt money not null default 0,
    d_rveamt money not null default 0,
    cnamt varchar(100) not null default '',
    f1 varchar(10) not null default '',
    j1 varchar(10) not null default '',
    y1 varchar(10) not null default '',
    s1 varchar(10) not null default '',
    b1 varchar(10) not null default '',
    q1 varchar(10) not null default '',
    w1 varchar(10) not null default '',
    sw1 varchar(10) not null default '',
    bw1 varchar(10) not null default '',
    qw1 varchar(10) not null default '',
    yy1 varchar(10) not null default '',
    sy1 varchar(10) not null default '',
    by1 varchar(10) not null default '',
    qy1 varchar(10) not null default '',
    printqty integer not null default 0,
    sndstatus integer not null default 0, -- 0 待发货, 1 已发货
    emp_date datetime,
    zf_date datetime,
    companykey integer
);
create index ss_sale_billdate on ss_sale (billdate);
create index ss_sale_kh_name on ss_sale (kh_name);
create index ss_sale_companyid on ss_sale (companyid);
create index ss_sale_billcode on ss_sale (billcode collate nocase);
create index ss_sale_companykey on ss_sale (companykey);

-- Delivery-note lines, read whole into the editor and written back by its change set, so
-- every column here is one the line table carries. The goods values are copied at the
-- pick; the line calculation fills newprice .. profit and the digit boxes of amt. The
-- reference ids are written as null when 0.
create table ss_saledetail (
    saledetailid integer primary key,
    saleid integer not null references ss_sale (saleid) on delete cascade,
    goodsid integer,
    tablecode varchar(50) not null default '',
    name varchar(200) not null default '',
    goodsmodal varchar(100) not null default '',
    texture_name varchar(50) not null default '',
    parea_name varchar(50) not null default '',
    unit_name varchar(50) not null default '',
    brand_name varchar(50) not null default '',
    color_name varchar(50) not null default '',
    store_name varchar(50) not null default '',
    packingtype_name varchar(50) not null default '',
    approvalno_name varchar(50) not null default '',
    barcode varchar(50) not null default '',
    barcodecnt integer not null default 1,
    pdays varchar(50) not null default '',
    batchno varchar(50) not null default '',
    producdate date,
    enddate date,
    d_orderno varchar(50) not null default '',
    suserdef1 varchar(50) not null default '',
    suserdef2 varchar(50) not null default '',
    suserdef3 varchar(50) not null default '',
    suserdef4 varchar(50) not null default '',
    suserdef5 varchar(50) not null default '',
    suserdef6 varchar(50) not null default '',
    qty decimal(18,6) not null default 0,
    price money not null default 0,
    disc decimal(18,6) not null default 1,
    taxrate decimal(18,6) not null default 0,
    d_weight decimal(18,6) not null default 0,
    costprice money not null default 0,
    fuserdef1 decimal(18,6) not null default 0,
    fuserdef2 decimal(18,6) not null default 0,
    fuserdef3 decimal(18,6) not null default 0,
    fuserdef4 decimal(18,6) not null default 0,
    fuserdef5 decimal(18,6) not null default 0,
    fuserdef6 decimal(18,6) not null default 0,
    newprice money not null default 0,
    t_weight decimal(18,6) not null default 0,
    d_marea decimal(18,6) not null default 0,
    t_marea decimal(18,6) not null default 0,
    d_t_fuserdef1 decimal(18,6) not null default 0,
    d_t_fuserdef2 decimal(18,6) not null default 0,
    d_t_fuserdef3 decimal(18,6) not null default 0,
    taxamt decimal(18,6) not null default 0,
    amt decimal(18,6) not null default 0,
    costamt decimal(18,6) not null default 0,
    profit decimal(18,6) not null default 0,
    f1 varchar(10) not null default '',
    j1 varchar(10) not null default '',
    y1 varchar(10) not null default '',
    s1 varchar(10) not null default '',
    b1 varchar(10) not null default '',
    q1 varchar(10) not null default '',
    w1 varchar(10) not null default '',
    sw1 varchar(10) not null default '',
    bw1 varchar(10) not null default '',
    qw1 varchar(10) not null default '',
    yy1 varchar(10) not null default '',
    sy1 varchar(10) not null default '',
    by1 varchar(10) not null default '',
    qy1 varchar(10) not null default '',
    d_remark varchar(255) not null default '',
    goodsmodalid integer,
    pareaid integer,
    unitid integer,
    storeid integer,
    packingtypeid integer,
    deliverytypeid integer,
    c_opid integer
);
create index ss_saledetail_saleid on ss_saledetail (saleid);
create index ss_saledetail_tablecode on ss_saledetail (tablecode);

-- Receipts: money received from a customer against audited delivery notes. totalamt is
-- the sum of the lines, factamt the amount received after the discount; companyid is 0
-- when the customer was typed.
create table ss_charge (
    chargeid integer primary key autoincrement,
    billcode varchar(50) not null default '',
    billdate date,
    billsource integer not null default 0,
    billtype integer not null default 0,
    billstate integer not null default 0,
    op_name varchar(50) not null default '',
    companyid integer not null default 0,
    kh_name varchar(200) not null default '',
    linkman varchar(50) not null default '',
    phone varchar(100) not null default '',
    adr varchar(100) not null default '',
    zg_name varchar(50) not null default '',
    kj_name varchar(50) not null default '',
    skr_name varchar(50) not null default '',
    ywy_name varchar(50) not null default '',
    department_name varchar(50) not null default '',
    skfs_name varchar(50) not null default '',
    fplb_name varchar(50) not null default '',
    invoiceno varchar(50) not null default '',
    invoiceamt money not null default 0,
    totalamt money not null default 0,
    discamt money not null default 0,
    factamt money not null default 0,
    cnamt varchar(100) not null default '',
    f1 varchar(10) not null default '',
    j1 varchar(10) not null default '',
    y1 varchar(10) not null default '',
    s1 varchar(10) not null default '',
    b1 varchar(10) not null default '',
    q1 varchar(10) not null default '',
    w1 varchar(10) not null default '',
    sw1 varchar(10) not null default '',
    bw1 varchar(10) not null default '',
    qw1 varchar(10) not null default '',
    yy1 varchar(10) not null default '',
    sy1 varchar(10) not null default '',
    by1 varchar(10) not null default '',
    qy1 varchar(10) not null default '',
    m_remark varchar(255) not null default '',
    printqty integer not null default 0,
    emp_date datetime
);
create index ss_charge_billdate on ss_charge (billdate);
create index ss_charge_billcode on ss_charge (billcode collate nocase);
create index ss_charge_companyid on ss_charge (companyid);

-- Receipt lines: the money received against one delivery note (referbilltype 0,
-- referbillid its saleid). A saved receipt counts against the note at once, audited or
-- not.
create table ss_chargedetail (
    chargedetailid integer primary key,
    chargeid integer not null references ss_charge (chargeid) on delete cascade,
    referbilltype integer not null default 0,
    referbillid integer,
    amt money not null default 0,
    d_remark varchar(255) not null default '',
    f1 varchar(10) not null default '',
    j1 varchar(10) not null default '',
    y1 varchar(10) not null default '',
    s1 varchar(10) not null default '',
    b1 varchar(10) not null default '',
    q1 varchar(10) not null default '',
    w1 varchar(10) not null default '',
    sw1 varchar(10) not null default '',
    bw1 varchar(10) not null default '',
    qw1 varchar(10) not null default '',
    yy1 varchar(10) not null default '',
    sy1 varchar(10) not null default '',
    by1 varchar(10) not null default '',
    qy1 varchar(10) not null default ''
);
create index ss_chargedetail_chargeid on ss_chargedetail (chargeid);
create index ss_chargedetail_referbillid on ss_chargedetail (referbillid, referbilltype);

---------------------------------------------------------------------------------------------
-- Logs, attachments, notices and notes
---------------------------------------------------------------------------------------------

-- Operation log, written by the server: one row per action on a bill (billid the saleid,
-- logflag 2, or the chargeid, logflag 3) or on the system; loginflag 0 PC client,
-- 1 mobile client; opid the operator.
create table xt_log (
    logid integer primary key,
    billid integer not null default 0,
    logflag integer not null default 0,
    loginflag integer not null default 0,
    opid integer,
    opdate datetime,
    billcode varchar(50) not null default '',
    opcontent varchar(500) not null default ''
);
create index xt_log_billid on xt_log (billid, logflag);

-- Attachments of goods (referbilltype 0) and staff (1): refermasterid and referdetailid
-- are the record's id. filename is the stored file's name (a GUID text and the
-- extension), username the name shown. The client writes defaultflag and bm (confidential)
-- as -1 or 0, the server keeps them as 1 or 0; showflag 1 is a picture, which has small
-- copies; upstatus stays 0.
create table aa_picfile (
    picfileid integer primary key,
    opid integer,
    opdate datetime,
    referbilltype integer not null default 0,
    refermasterid integer not null default 0,
    referdetailid integer not null default 0,
    defaultflag boolean not null default 0,
    bm boolean not null default 0,
    username varchar(200) not null default '',
    filename varchar(100) not null default '',
    remark varchar(255) not null default '',
    filetype varchar(20) not null default '',
    filesize varchar(20) not null default '',
    filepath varchar(500) not null default '',
    upstatus integer not null default 0,
    showflag integer not null default 0
);
create index aa_picfile_refer on aa_picfile (referbilltype, refermasterid, referdetailid);
-- Who else names a file: the confidential check of every download and the delete.
create index aa_picfile_filename on aa_picfile (filename);

-- Internal notices, shown on the navigation page between startdate and enddate; opid
-- published it, viewcnt counts the openings.
create table oa_callboard (
    callboardid integer primary key,
    title varchar(50) not null default '',
    content text not null default '',
    opdate datetime,
    opid integer,
    startdate datetime,
    enddate datetime,
    viewcnt integer not null default 0,
    updatetime datetime,
    updateopid integer
);

-- Notes; flag 1 is private to its author opid, 0 shared.
create table oa_note (
    noteid integer primary key,
    title varchar(50) not null default '',
    content text not null default '',
    opdate datetime,
    opid integer,
    flag integer not null default 0,
    updatetime datetime,
    updateopid integer
);

---------------------------------------------------------------------------------------------
-- Views
---------------------------------------------------------------------------------------------

-- The staff list: every staff column but the password hash, with the department's name
-- and code and the name of the last saver.
create view v_aa_stafflist as
select s.staffid, s.tablecode, s.name, s.namecode, s.phone, s.birthday, s.sex, s.place,
    s.education, s.professional, s.school, s.job, s.departmentid, s.entrydate, s.leavedate,
    s.idcard, s.zip, s.adr, s.wxcode, s.e_mail, s.qq, s.remark, s.gly_flag, s.zg_flag,
    s.kj_flag, s.sk_flag, s.ywy_flag, s.useflag, s.loginflag_p, s.loginflag_m, s.idlemin,
    s.printwayid, s.startdate, s.updatetime, s.updateopid,
    d.name as by_department, d.billmark as by_departmentcode, u.name as by_updateop
from aa_staff s
left join aa_department d on d.departmentid = s.departmentid
left join aa_staff u on u.staffid = s.updateopid;

-- An operator as the login sees him: the columns of the login dialog's operator list and
-- the values the login reply sends. rightname is the role text, rightdetail the granted
-- codes joined with "," (only whole seven-character codes, so that no code can be read out
-- of two neighbours); the department and print way are 0 and '' when there is none.
create view v_aa_stafflogin as
select s.staffid, s.tablecode, s.name, s.namecode, d.name as by_department, s.gly_flag,
    s.useflag, s.loginflag_p, s.loginflag_m,
    case when s.gly_flag = 1 then '管理员权限' else '操作员权限' end as rightname,
    coalesce((select group_concat(a.tablecode, ',') from xt_authoritydetail a
              where a.staffid = s.staffid and length(a.tablecode) = 7
                and a.tablecode not glob '*[^0-9A-Za-z]*'), '') as rightdetail,
    s.idlemin as leavemin,
    coalesce(d.departmentid, 0) as departmentid,
    coalesce(d.name, '') as departmentname,
    coalesce(p.printwayid, 0) as printwayid,
    coalesce(p.name, '') as printwayname
from aa_staff s
left join aa_department d on d.departmentid = s.departmentid
left join aa_printway p on p.printwayid = s.printwayid;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_aa_stafflogin', 'rightname', 'varchar(50)'),
    ('v_aa_stafflogin', 'rightdetail', 'varchar(4000)'),
    ('v_aa_stafflogin', 'departmentid', 'integer'),
    ('v_aa_stafflogin', 'departmentname', 'varchar(50)'),
    ('v_aa_stafflogin', 'printwayid', 'integer'),
    ('v_aa_stafflogin', 'printwayname', 'varchar(50)');

-- The goods list: every goods column with its category's name and level code, the picture
-- column the list fills itself (always NULL here) and the stored name of the goods'
-- default picture ('' when it has none).
create view v_aa_goodslist as
select g.*, t.name as by_goodstype, t.levelcode as levelcode, null as picfile,
    coalesce((select p.filename from aa_picfile p
              where p.referbilltype = 0 and p.refermasterid = g.goodsid and p.showflag = 1
              order by p.defaultflag <> 0 desc, p.picfileid asc limit 1), '') as by_filename
from aa_goods g left join aa_goodstype t on t.goodstypeid = g.goodstypeid;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_aa_goodslist', 'picfile', 'blob'),
    ('v_aa_goodslist', 'by_filename', 'varchar(100)');

-- Customer prices with the customer's name and code.
create view v_aa_goodsprice as
select p.*, c.name as by_companyname, c.tablecode as by_companyno
from aa_goodsprice p left join aa_company c on c.companyid = p.companyid;

-- Delivery notes as the client reads them: the header with the customer's name (from the
-- customer record, else as written), discount factor and price level, and the amounts
-- received (d_rvdamt) and still to be received (d_rveamt) after the saved receipts, of
-- every state, both from the stored outstanding amount that the server's triggers keep (a
-- list filters and counts on it, so it is never summed per row); a void note owes nothing.
-- The customer's values are looked up by their key rather than joined, so that a count or a
-- skipped row of a page reads the notes table alone. A typed customer (no customer record) is keyed by the negative of the
-- smallest saleid among the notes of that typed name: one stable key per typed name,
-- never a customer id, so that such notes group and are found as one customer.
create view v_ss_sale as
select s.saleid, s.billcode, s.billdate, s.billsource, s.billtype, s.billstate, s.op_name,
    s.companykey as companyid,
    s.kh_name,
    coalesce((select c.name from aa_company c where c.companyid = s.companyid), s.kh_name)
        as by_companyname,
    s.linkman,
    s.phone, s.adr, s.pactno, s.m_orderno, s.shph_name, s.jhfs_name, s.shch_name, s.zg_name,
    s.ywy_name, s.department_name, s.skfs_name, s.m_remark, s.totalqty, s.totalmarea,
    s.totalweight, s.totaltaxamt, s.totalamt, s.totalcostamt, s.totalprofit,
    s.m_t_fuserdef1, s.m_t_fuserdef2, s.m_t_fuserdef3, s.discamt, s.factamt,
    round(s.factamt - s.d_rveamt, 4) as d_rvdamt,
    case when s.billstate = 2 then 0 else s.d_rveamt end as d_rveamt,
    s.cnamt, s.f1, s.j1, s.y1, s.s1, s.b1, s.q1, s.w1, s.sw1, s.bw1, s.qw1, s.yy1, s.sy1,
    s.by1, s.qy1, s.printqty, s.sndstatus, s.emp_date, s.zf_date,
    coalesce((select c.disc from aa_company c where c.companyid = s.companyid), 1) as by_disc,
    coalesce((select c.useprice from aa_company c where c.companyid = s.companyid), 0) as by_useprice
from ss_sale s;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_ss_sale', 'by_companyname', 'varchar(200)'),
    ('v_ss_sale', 'd_rvdamt', 'money'),
    ('v_ss_sale', 'd_rveamt', 'money'),
    ('v_ss_sale', 'by_disc', 'decimal(18,6)'),
    ('v_ss_sale', 'by_useprice', 'integer');

-- A note's stored customer key and outstanding amount are kept by the server's triggers
-- (KeptColumns), whoever writes the note or its receipt lines.

-- The customer list: every customer column with its category's name and level code and
-- the amounts received from and still owed by the customer on his audited notes (read
-- from the notes table through its customer index: v_ss_sale's companyid of a customer
-- record is the note's own).
create view v_aa_companylist as
select c.*, t.name as by_companytype, t.levelcode as levelcode,
    coalesce((select round(sum(round(s.factamt - s.d_rveamt, 4)), 4) from ss_sale s
              where s.companyid = c.companyid and s.billstate = 1), 0) as t_rvdamt,
    coalesce((select round(sum(s.d_rveamt), 4) from ss_sale s
              where s.companyid = c.companyid and s.billstate = 1), 0) as t_rveamt
from aa_company c left join aa_companytype t on t.companytypeid = c.companytypeid;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_aa_companylist', 't_rvdamt', 'money'),
    ('v_aa_companylist', 't_rveamt', 'money');

-- Receipts with the customer's name.
create view v_ss_charge as
select h.*, coalesce(c.name, h.kh_name) as by_companyname
from ss_charge h left join aa_company c on c.companyid = h.companyid and h.companyid <> 0;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_ss_charge', 'by_companyname', 'varchar(200)');

-- Receipt lines with their delivery note's date, number, writer, salesman, department and
-- amount. by_d_rveamt is what the note still owes; while the line's receipt is pending
-- (state 0) its own amount is added back, so that it is the most this line may take and
-- editing the receipt does not shrink its own cap.
create view v_ss_chargedetail as
select d.*, s.billdate as by_billdate, s.billcode as by_billcode, s.op_name as by_op_name,
    s.ywy_name as by_ywy_name, s.department_name as by_department_name,
    s.factamt as by_factamt,
    round(s.d_rveamt + case when h.billstate = 0 and typeof(d.amt) in ('integer', 'real')
                            then d.amt else 0 end, 4)
        as by_d_rveamt
from ss_chargedetail d left join ss_sale s on s.saleid = d.referbillid and d.referbilltype = 0
left join ss_charge h on h.chargeid = d.chargeid;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_ss_chargedetail', 'by_d_rveamt', 'money');

-- The operation log with the operator's name and code.
create view v_xt_log as
select l.*, s.name as by_op, s.tablecode as by_opcode
from xt_log l left join aa_staff s on s.staffid = l.opid;

-- Attachments as the gallery lists them: the flags read 1 or 0 whatever the client wrote
-- (so that "defaultflag desc" puts the default first and "bm=0" finds the open ones), with
-- the code and name of the goods or staff member they belong to.
create view v_aa_picfilelist as
select p.picfileid, p.opid, p.opdate, p.referbilltype, p.refermasterid, p.referdetailid,
    p.defaultflag <> 0 as defaultflag, p.bm <> 0 as bm, p.username, p.filename, p.remark,
    p.filetype, p.filesize, p.filepath, p.upstatus, p.showflag,
    case p.referbilltype when 0 then g.tablecode when 1 then s.tablecode else '' end
        as by_refercode,
    case p.referbilltype when 0 then g.name when 1 then s.name else '' end as by_refername
from aa_picfile p
left join aa_goods g on p.referbilltype = 0 and g.goodsid = p.refermasterid
left join aa_staff s on p.referbilltype = 1 and s.staffid = p.refermasterid;
insert into xt_viewcoltype (viewname, colname, coltype) values
    ('v_aa_picfilelist', 'defaultflag', 'boolean'),
    ('v_aa_picfilelist', 'bm', 'boolean'),
    ('v_aa_picfilelist', 'by_refercode', 'varchar(50)'),
    ('v_aa_picfilelist', 'by_refername', 'varchar(200)');

-- Notices with the names of their publisher and last editor.
create view v_oa_callboard as
select b.*, s.name as by_op, u.name as by_updateop
from oa_callboard b
left join aa_staff s on s.staffid = b.opid
left join aa_staff u on u.staffid = b.updateopid;

-- Notes with the names of their author and last editor.
create view v_oa_note as
select n.*, s.name as by_op, u.name as by_updateop
from oa_note n
left join aa_staff s on s.staffid = n.opid
left join aa_staff u on u.staffid = n.updateopid;

---------------------------------------------------------------------------------------------
-- The rows every new account set starts with
---------------------------------------------------------------------------------------------

-- Account-set settings: every key the client reads, then the server's own.
insert into xt_accountset (cfgkey, cfgvalues, name, remark, typeflag) values
    ('softname', '送货单管理系统', '软件名称', '主窗口标题，为空时显示产品名称', 0),
    ('pagesize_p', '100', '每页记录数', '分页查询每页显示的记录数', 0),
    ('printpreview', '1', '打印前预览', '1---是   0---否', 0),
    ('useaccountname', '0', '打印标题使用账套名称', '1---是   0---否', 0),
    ('printfixed', '0', '多张单据合并打印', '1---是   0---否', 0),
    ('defaultprint', '1', '保存后打印单据', '1---是   0---否', 0),
    ('amtminus', '0', '允许负数单价和金额', '1---是   0---否', 0),
    ('lower2upper', '0', '客户名称字母转大写', '1---是   0---否', 0),
    ('editbillcode', '0', '允许修改单号', '1---是   0---否', 0),
    ('editbilldate', '1', '允许修改单据日期', '1---是   0---否', 0),
    ('autosave_billboxdata', '0', '保留未匹配的录入内容', '1---是   0---否', 0),
    ('input_companyname', '0', '客户名称手工录入', '1---是   0---否', 0),
    ('comma_qty', '1', '数量千分位', '1---是   0---否', 0),
    ('comma_weight', '1', '重量千分位', '1---是   0---否', 0),
    ('comma_marea', '1', '面积千分位', '1---是   0---否', 0),
    ('comma_price', '1', '单价千分位', '1---是   0---否', 0),
    ('comma_amt', '1', '金额千分位', '1---是   0---否', 0),
    ('amtunit', '￥', '金额符号', '打印金额数字框时放在最高位之前', 0),
    ('taxrate', '0', '默认税率', '新增明细的税率，如0.13表示13%', 0),
    ('calcflag', '0', '金额计算方式', '0---数量  1---重量  2---面积  3---自定义公式', 0),
    ('modalcalc', '规格尺寸/1000000', '面积计算公式', '由规格尺寸计算单位面积', 0),
    ('definecalc0', '数量*单价', '自定义金额公式', '金额计算方式为3时使用', 0),
    ('definecalc1', '', '自定义公式1', '计算自定义数值1', 0),
    ('definecalc2', '', '自定义公式2', '计算自定义数值2', 0),
    ('definecalc3', '', '自定义公式3', '计算自定义数值3', 0),
    ('point_qty', '2', '数量小数位', '小数位数0-4', 0),
    ('point_weight', '2', '重量小数位', '小数位数0-4', 0),
    ('point_marea', '2', '面积小数位', '小数位数0-4', 0),
    ('point_price', '2', '单价小数位', '小数位数0-4', 0),
    ('point_amt', '2', '金额小数位', '小数位数0-4', 0),
    ('point_ratio', '2', '比率小数位', '小数位数0-4', 0),
    ('dbver', '7', '账套数据库版本', '', 1);

-- Bill-number rules: delivery notes and receipts by day, and the codes of goods,
-- customers and staff records that are saved without one.
insert into xt_billconfig (billtype, billmark, codetype, separator, startno, dateseparator,
        notype, departmentlimit, example) values
    ('送货单', 'SH', '年月日', '-', '0001', 0, 0, 0, 'SH-20230801-0001'),
    ('收款单', 'SK', '年月日', '-', '0001', 0, 0, 0, 'SK-20230801-0001'),
    ('产品资料', 'SP', '自定义', '', '0001', 0, 0, 0, 'SP0001'),
    ('客户资料', 'KH', '自定义', '', '0001', 0, 0, 0, 'KH0001'),
    ('员工资料', 'YG', '自定义', '', '0001', 0, 0, 0, 'YG0001');
