-- Schema of the reference server's database (SQLite). Column types use the names the
-- server maps to dataset types: integer, money, float, varchar(n), date, datetime, blob.
-- Dates are stored as 'yyyy-mm-dd' text and times as 'yyyy-mm-dd hh:mm:ss' text.
-- Every table's key is its name without the prefix plus "id"; lists are read through
-- views named v_ + table + list.

-- Account-set settings: key/value rows; typeflag 0 holds the settings the client loads
-- after login, and a remark of "1---是   0---否" marks a yes/no setting.
create table xt_accountset (
    accountsetid integer primary key,
    cfgkey varchar(50) not null,
    cfgvalues varchar(500) not null default '',
    name varchar(100) not null default '',
    remark varchar(200) not null default '',
    typeflag integer not null default 0
);

-- Goods categories: a tree through parentid (-1 at the top); levelcode is the parent's
-- level code followed by two digits of the category's own, so a subtree is a prefix.
create table aa_goodstype (
    goodstypeid integer primary key,
    parentid integer not null default -1,
    name varchar(100) not null,
    namecode varchar(100) not null default '',
    levelcode varchar(100) not null default '',
    tablecode varchar(50) not null default ''
);

-- Customer categories, built like the goods categories.
create table aa_companytype (
    companytypeid integer primary key,
    parentid integer not null default -1,
    name varchar(100) not null,
    namecode varchar(100) not null default '',
    levelcode varchar(100) not null default '',
    tablecode varchar(50) not null default ''
);

-- Goods: code, name, size or model (goodsmodal), unit, bar code, six price levels and the
-- cost price; useflag 1 means stopped.
create table aa_goods (
    goodsid integer primary key,
    tablecode varchar(50) not null default '',
    name varchar(200) not null,
    namecode varchar(200) not null default '',
    goodsmodal varchar(100) not null default '',
    unit_name varchar(50) not null default '',
    barcode varchar(50) not null default '',
    price money not null default 0,
    price2 money not null default 0,
    price3 money not null default 0,
    price4 money not null default 0,
    price5 money not null default 0,
    price6 money not null default 0,
    costprice money not null default 0,
    weight float not null default 0,
    goodstypeid integer not null default 0,
    useflag integer not null default 0,
    remark varchar(500) not null default '',
    startdate date,
    updatetime datetime,
    updateop varchar(50) not null default ''
);
create index aa_goods_tablecode on aa_goods (tablecode);
create index aa_goods_barcode on aa_goods (barcode);

-- Customers: contact data, the discount factor copied into new lines and the price level
-- (useprice 0..8) their notes use; useflag 1 means stopped.
create table aa_company (
    companyid integer primary key,
    tablecode varchar(50) not null default '',
    name varchar(200) not null,
    namecode varchar(200) not null default '',
    companytypeid integer,
    linkman varchar(50) not null default '',
    phone varchar(100) not null default '',
    fax varchar(50) not null default '',
    zip varchar(10) not null default '',
    adr varchar(100) not null default '',
    carea_name varchar(50) not null default '',
    disc float not null default 1,
    useprice integer not null default 0,
    remark varchar(500) not null default '',
    useflag integer not null default 0,
    startdate date,
    updatetime datetime,
    updateop varchar(50) not null default ''
);
create index aa_company_tablecode on aa_company (tablecode);

-- The goods list: every goods column with its category's name and level code.
create view v_aa_goodslist as
select g.*, t.name as by_goodstype, t.levelcode as levelcode
from aa_goods g left join aa_goodstype t on t.goodstypeid = g.goodstypeid;

-- The customer list: every customer column with its category's name and level code.
create view v_aa_companylist as
select c.*, t.name as by_companytype, t.levelcode as levelcode
from aa_company c left join aa_companytype t on t.companytypeid = c.companytypeid;

-- The account-set settings every new database starts with.
insert into xt_accountset (cfgkey, cfgvalues, name, remark, typeflag) values
    ('softname', '送货单管理系统', '软件名称', '', 0),
    ('printpreview', '1', '打印前预览', '1---是   0---否', 0),
    ('amtminus', '0', '允许负数单价和金额', '1---是   0---否', 0),
    ('lower2upper', '0', '客户名称字母转大写', '1---是   0---否', 0),
    ('editbillcode', '0', '允许修改单号', '1---是   0---否', 0),
    ('editbilldate', '1', '允许修改单据日期', '1---是   0---否', 0),
    ('amtunit', '￥', '金额符号', '', 0),
    ('taxrate', '0', '默认税率', '', 0),
    ('calcflag', '0', '数量计算方式', '', 0),
    ('point_qty', '2', '数量小数位', '', 0),
    ('point_weight', '2', '重量小数位', '', 0),
    ('point_marea', '2', '面积小数位', '', 0),
    ('point_price', '2', '单价小数位', '', 0),
    ('point_amt', '2', '金额小数位', '', 0),
    ('point_ratio', '2', '比率小数位', '', 0),
    ('comma_qty', '1', '数量千分位', '1---是   0---否', 0),
    ('comma_weight', '1', '重量千分位', '1---是   0---否', 0),
    ('comma_marea', '1', '面积千分位', '1---是   0---否', 0),
    ('comma_price', '1', '单价千分位', '1---是   0---否', 0),
    ('comma_amt', '1', '金额千分位', '1---是   0---否', 0);
